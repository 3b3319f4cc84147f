/* The world language: the grammar that parParse runs over the tokens of
   either world-file scanner.

   Why a generated LALR(1) parser. The language has some three hundred
   productions once every statement is in (regions with walls, obstacles and
   visibility trees, seven sprite kinds, tracks, actors, lights, sounds), with
   many optional clauses and with set-up actions on empty rules that must run
   before the list they prepare is read. Written as a Bison grammar the
   language is its own documentation, each action sits on the production it
   belongs to, the order of reductions is Bison's LALR(1) order, and Bison
   proves the grammar free of conflicts every time it is built. A
   hand-written descent parser would spread the same rules over hundreds of
   functions and leave the order of the set-up steps to hand-kept
   discipline.

   Points the rest of the reader relies on:
   - INCLUDE is reduced without reading the token after the file name: the
     state after "INCLUDE name" has one action only, so Bison takes its
     default reduction without a look-ahead, and the included file's tokens
     follow exactly where the statement stood.
   - Every list is left-recursive, so the stack does not grow with a list;
     the stack holds 150 entries, and running out of them is reported as
     "Parser stack overflow".
   - There are no error rules: the first syntax error ("Syntax error") or
     failed action ends the parse; what the actions made before stays.
   - A token's value is the context's token value when the scanner returned
     it; values that own heap blocks (names, strings, user data, blobs) are
     freed by the destructors below when a parse stops with them unused.

   Notation in the comments: upper-case words are keywords, [ x ] optional,
   { x } repeated, x+ at least once. */

%code top {
#define YYINITDEPTH 150
#define YYMAXDEPTH 150
}

%code requires {
#include "engine/worldfile/parser_context.h"
}

%code {
#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/worldfile/parser.h"
#include "engine/worldfile/token_source.h"
#include "engine/worldfile/tokens.h"

namespace {
int wldlex(vxe::ParserValue* value, vxe::ParserContext* context, vxe::TokenSource* tokens);
void wlderror(vxe::ParserContext* context, vxe::TokenSource* tokens, const char* message);
}  // namespace
}

%define api.prefix {wld}
%define api.pure full
%define api.value.type {vxe::ParserValue}
%define api.token.prefix {TOK_}
%define parse.error simple
%param {vxe::ParserContext* context} {vxe::TokenSource* tokens}

/* Tokens that carry a value, with the codes both scanners deliver. */
%token NAME 4 "name"
%token INTEGER 10 "integer"
%token FLOAT 12 "float"
%token RENDER_METHOD 112 "render method"
%token QUOTED_STRING 144 "quoted string"
%token USERDATA 152 "user data"
%token BLOB 156 "blob"

/* Keywords. DISTANCE is another spelling of MAXDISTANCE; ENDFILE is the end
   of a file and never reaches the parser. */
%token BEGINFILE 2 "BEGINFILE"
%token ACTION 35 "ACTION"
%token AMBIENTLIGHT 36 "AMBIENTLIGHT"
%token BACKTREE 37 "BACKTREE"
%token BOUNDINGRADIUS 38 "BOUNDINGRADIUS"
%token BRIGHTNESS 39 "BRIGHTNESS"
%token BSPNODE 40 "BSPNODE"
%token COMPONENT 41 "COMPONENT"
%token CURRENTACTION 42 "CURRENTACTION"
%token CURRENTFRAME 43 "CURRENTFRAME"
%token DAG 44 "DAG"
%token DEFINITION 45 "DEFINITION"
%token DYNAMIC 46 "DYNAMIC"
%token EDGEPOLYGON 47 "EDGEPOLYGON"
%token EDGEWALL 48 "EDGEWALL"
%token ENDWORLDNODE 49 "ENDWORLDNODE"
%token FACE 50 "FACE"
%token FRONTTREE 51 "FRONTTREE"
%token HEADING 52 "HEADING"
%token INTERPOLATE 53 "INTERPOLATE"
%token LEVELOFDETAIL 54 "LEVELOFDETAIL"
%token LOCATION 55 "LOCATION"
%token NEXTREGION 56 "NEXTREGION"
%token NULLSPRITE 57 "NULLSPRITE"
%token NUMACTIONS 58 "NUMACTIONS"
%token NUMBSPNODES 59 "NUMBSPNODES"
%token NUMCOMPONENTS 60 "NUMCOMPONENTS"
%token NUMCUTTINGOBSTACLES 61 "NUMCUTTINGOBSTACLES"
%token NUMDAGS 62 "NUMDAGS"
%token NUMFACES 63 "NUMFACES"
%token NUMFRAMES 64 "NUMFRAMES"
%token NUMHEADINGS 65 "NUMHEADINGS"
%token NUMLEVELSOFDETAIL 66 "NUMLEVELSOFDETAIL"
%token NUMOBSTACLES 67 "NUMOBSTACLES"
%token NUMPITCHES 68 "NUMPITCHES"
%token NUMPROXIMALREGIONS 69 "NUMPROXIMALREGIONS"
%token NUMRENDERVERTICES 70 "NUMRENDERVERTICES"
%token NUMREGIONVERTEX 71 "NUMREGIONVERTEX"
%token NUMSUBDAGS 72 "NUMSUBDAGS"
%token NUMVERTICES 73 "NUMVERTICES"
%token NUMVISLIST 74 "NUMVISLIST"
%token NUMVISNODE 75 "NUMVISNODE"
%token NUMWALLS 76 "NUMWALLS"
%token OBSTACLE 77 "OBSTACLE"
%token OFF 78 "OFF"
%token ON 79 "ON"
%token PEN 80 "PEN"
%token PROXIMALREGION 81 "PROXIMALREGION"
%token RADIUSOFINFLUENCE 82 "RADIUSOFINFLUENCE"
%token REGION 83 "REGION"
%token RENDERINFO 84 "RENDERINFO"
%token RENDERMETHOD 85 "RENDERMETHOD"
%token REVERSE 86 "REVERSE"
%token SCALEFACTOR 87 "SCALEFACTOR"
%token SLEEP 88 "SLEEP"
%token SOUND 89 "SOUND"
%token SPHERE 90 "SPHERE"
%token SUBDAGLIST 91 "SUBDAGLIST"
%token TAG 92 "TAG"
%token TRACK 93 "TRACK"
%token TWOSIDED 94 "TWOSIDED"
%token UAXIS 95 "UAXIS"
%token UV 96 "UV"
%token UVORIGIN 97 "UVORIGIN"
%token VAXIS 98 "VAXIS"
%token VERTEXLIST 99 "VERTEXLIST"
%token VISIBLELIST 100 "VISIBLELIST"
%token VISNODE 101 "VISNODE"
%token WALL 102 "WALL"
%token WORLDNODE 103 "WORLDNODE"
%token XY_EDGE 104 "XY_EDGE"
%token XY_VERTEX 105 "XY_VERTEX"
%token XYZ_EDGE 106 "XYZ_EDGE"
%token XYZPEN 107 "XYZPEN"
%token XYZ_VERTEX 108 "XYZ_VERTEX"
%token XYZ 109 "XYZ"
%token USERDEFINED 110 "USERDEFINED"
%token ZOTWORLD 130 "ZOTWORLD"
%token ENDWORLD 131 "ENDWORLD"
%token SPRITE2D 157 "2DSPRITE"
%token SPRITE2DDEF 158 "2DSPRITEDEF"
%token SPRITE2DTAG 159 "2DSPRITETAG"
%token SPRITE3D 160 "3DSPRITE"
%token SPRITE3DDEF 161 "3DSPRITEDEF"
%token SPRITE3DTAG 162 "3DSPRITETAG"
%token SPRITE4D 163 "4DSPRITE"
%token SPRITE4DDEF 164 "4DSPRITEDEF"
%token SPRITE4DTAG 165 "4DSPRITETAG"
%token ACTIVE 166 "ACTIVE"
%token ACTIVEGEOMETRY 167 "ACTIVEGEOMETRY"
%token ACTIVEGEOMETRYREGION 168 "ACTIVEGEOMETRYREGION"
%token ACTORDEF 169 "ACTORDEF"
%token ACTORINST 170 "ACTORINST"
%token ACTORTAG 171 "ACTORTAG"
%token BEGINTIME 172 "BEGINTIME"
%token CALLBACK 173 "CALLBACK"
%token CENTEROFFSET 174 "CENTEROFFSET"
%token COMPOSITESPRITE 175 "COMPOSITESPRITE"
%token COMPOSITESPRITEDEF 176 "COMPOSITESPRITEDEF"
%token COMPOSITESPRITETAG 177 "COMPOSITESPRITETAG"
%token CONSTANT 178 "CONSTANT"
%token DEFAULTPALETTEFILE 179 "DEFAULTPALETTEFILE"
%token DELTATIME 180 "DELTATIME"
%token DESTROYTIME 181 "DESTROYTIME"
%token DOPPLER 183 "DOPPLER"
%token DRYWAVE 184 "DRYWAVE"
%token ENABLEGOURAUD2 185 "ENABLEGOURAUD2"
%token END2DSPRITEDEF 186 "END2DSPRITEDEF"
%token END3DSPRITEDEF 187 "END3DSPRITEDEF"
%token END4DSPRITEDEF 188 "END4DSPRITEDEF"
%token ENDACTION 189 "ENDACTION"
%token ENDACTORDEF 190 "ENDACTORDEF"
%token ENDACTORINST 191 "ENDACTORINST"
%token ENDBSPNODE 192 "ENDBSPNODE"
%token ENDCOMPONENT 193 "ENDCOMPONENT"
%token ENDCOMPOSITESPRITEDEF 194 "ENDCOMPOSITESPRITEDEF"
%token ENDDAG 195 "ENDDAG"
%token ENDFACE 196 "ENDFACE"
%token ENDHEADING 197 "ENDHEADING"
%token ENDHIERARCHICALSPRITEDEF 198 "ENDHIERARCHICALSPRITEDEF"
%token ENDLEVELOFDETAIL 199 "ENDLEVELOFDETAIL"
%token ENDLIGHTDEFINITION 200 "ENDLIGHTDEFINITION"
%token ENDOBSTACLE 201 "ENDOBSTACLE"
%token ENDPARTICLESPRITEDEF 202 "ENDPARTICLESPRITEDEF"
%token ENDPITCH 203 "ENDPITCH"
%token ENDPOINTLIGHT 204 "ENDPOINTLIGHT"
%token ENDPOLYHEDRON 205 "ENDPOLYHEDRON"
%token ENDPOLYHEDRONDEFINITION 206 "ENDPOLYHEDRONDEFINITION"
%token ENDREGION 207 "ENDREGION"
%token ENDRENDERINFO 208 "ENDRENDERINFO"
%token ENDSOUNDDEFINITION 209 "ENDSOUNDDEFINITION"
%token ENDSOUNDINSTANCE 210 "ENDSOUNDINSTANCE"
%token ENDSIMPLESPRITEDEF 211 "ENDSIMPLESPRITEDEF"
%token ENDSIMPLESPRITEINST 212 "ENDSIMPLESPRITEINST"
%token ENDTRACKDEFINITION 213 "ENDTRACKDEFINITION"
%token ENDTRACKINSTANCE 214 "ENDTRACKINSTANCE"
%token ENDVISNODE 215 "ENDVISNODE"
%token ENDVISIBLELIST 216 "ENDVISIBLELIST"
%token ENDVISTREE 217 "ENDVISTREE"
%token ENDWALL 218 "ENDWALL"
%token ENDWORLDTREE 219 "ENDWORLDTREE"
%token FLOOR 220 "FLOOR"
%token FRAME 221 "FRAME"
%token FRAMETRANSFORM 222 "FRAMETRANSFORM"
%token GEOMETRYCUTTINGOBSTACLE 223 "GEOMETRYCUTTINGOBSTACLE"
%token HEADINGCAP 224 "HEADINGCAP"
%token HIERARCHICALSPRITE 225 "HIERARCHICALSPRITE"
%token HIERARCHICALSPRITEDEF 226 "HIERARCHICALSPRITEDEF"
%token IMMEDIATE 227 "IMMEDIATE"
%token INCLUDE 228 "INCLUDE"
%token INTERRUPT 229 "INTERRUPT"
%token LIGHT 230 "LIGHT"
%token LIGHTDEFINITION 231 "LIGHTDEFINITION"
%token LIGHTLEVELS 232 "LIGHTLEVELS"
%token LOOP 233 "LOOP"
%token NORMALABCD 234 "NORMALABCD"
%token NUMBUFFERS 235 "NUMBUFFERS"
%token NUMREGIONS 236 "NUMREGIONS"
%token NUMWORLDNODES 237 "NUMWORLDNODES"
%token PAN 238 "PAN"
%token PARTICLESPRITE 239 "PARTICLESPRITE"
%token PARTICLESPRITEDEF 240 "PARTICLESPRITEDEF"
%token PARTICLESPRITETAG 241 "PARTICLESPRITETAG"
%token PASSABLE 242 "PASSABLE"
%token PITCH 243 "PITCH"
%token PITCHCAP 244 "PITCHCAP"
%token PLANE 245 "PLANE"
%token POINTLIGHT 246 "POINTLIGHT"
%token POLYHEDRON 247 "POLYHEDRON"
%token POLYHEDRONDEFINITION 248 "POLYHEDRONDEFINITION"
%token POSITIONBASED 249 "POSITIONBASED"
%token RANGE 250 "RANGE"
%token REGIONFOG 251 "REGIONFOG"
%token REGIONTAG 252 "REGIONTAG"
%token REVERB 253 "REVERB"
%token REVERBOFFSET 254 "REVERBOFFSET"
%token REVERBVOLUME 255 "REVERBVOLUME"
%token SCALEDAMBIENT 257 "SCALEDAMBIENT"
%token SIMPLESPRITE 258 "SIMPLESPRITE"
%token SKYREGION 259 "SKYREGION"
%token SOUNDDEFINITION 260 "SOUNDDEFINITION"
%token SOUNDINSTANCE 261 "SOUNDINSTANCE"
%token SPRITESIZE 262 "SPRITESIZE"
%token SIMPLESPRITEDEF 263 "SIMPLESPRITEDEF"
%token SIMPLESPRITETAG 264 "SIMPLESPRITETAG"
%token SIMPLESPRITEINST 265 "SIMPLESPRITEINST"
%token SSPRITEINSTTAG 266 "SSPRITEINSTTAG"
%token SYNC 267 "SYNC"
%token TEMPORARY 268 "TEMPORARY"
%token TRACKDEFINITION 269 "TRACKDEFINITION"
%token TRACKINSTANCE 270 "TRACKINSTANCE"
%token UPDATE 271 "UPDATE"
%token VISTREE 273 "VISTREE"
%token VISLISTINDEX 274 "VISLISTINDEX"
%token VOLUME 275 "VOLUME"
%token WETWAVE 276 "WETWAVE"
%token WORLDREGIONTAG 277 "WORLDREGIONTAG"
%token WORLDTREE 278 "WORLDTREE"
%token XY_LINE 279 "XY_LINE"
%token FOGDISTANCE 281 "FOGDISTANCE"
%token SKIPFRAMES 282 "SKIPFRAMES"
%token LARGEDOTS 283 "LARGEDOTS"
%token MINDISTANCE 284 "MINDISTANCE"
%token MAXDISTANCE 285 "MAXDISTANCE"
%token NUMSPHERES 286 "NUMSPHERES"
%token SPHERELIST 287 "SPHERELIST"
%token ENDSPHERELIST 288 "ENDSPHERELIST"
%token SPHERELISTDEFINITION 289 "SPHERELISTDEFINITION"
%token ENDSPHERELISTDEFINITION 290 "ENDSPHERELISTDEFINITION"
%token SPRITEVOLUMEONLY 291 "SPRITEVOLUMEONLY"

%destructor { vxe::_vxeFree($$.w[0].p); } NAME QUOTED_STRING USERDATA BLOB name

%%

/* A world file:
     [ BEGINFILE int ] [ ZOTWORLD name ] [ DEFAULTPALETTEFILE name ]
     statement+ [ USERDATA data ] [ ENDWORLD name ]
   BEGINFILE, ZOTWORLD and ENDWORLD are read and ignored. An included file
   holds statements only. */
file
  : opt_beginfile opt_zotworld opt_palette statements opt_userdata opt_endworld
  ;

opt_beginfile
  : %empty
  | BEGINFILE INTEGER
  ;

opt_zotworld
  : %empty
  | ZOTWORLD name                 { vxe::_vxeFree($2.w[0].s); }
  ;

/* The world's default palette file. */
opt_palette
  : %empty
  | DEFAULTPALETTEFILE name {
      bool failed = context->world == nullptr ||
                    vxe::SetDefaultPaletteFile(context->world, $2.w[0].s) != 0;
      if (failed) vxe::parError(context, "cannot set default palette file: %s", $2.w[0].s);
      vxe::_vxeFree($2.w[0].s);
      if (failed) YYABORT;
    }
  ;

/* The world's user data: the scanner delivers the block as one token. */
opt_userdata
  : %empty
  | USERDATA {
      if (context->world != nullptr) {
        vxe::SetWorldUserData(context->world, $1.w[0].p);
      } else {
        vxe::_vxeFree($1.w[0].p);
      }
    }
  ;

opt_endworld
  : %empty
  | ENDWORLD name                 { vxe::_vxeFree($2.w[0].s); }
  ;

statements
  : statement
  | statements statement
  ;

statement
  : include
  ;

/* INCLUDE name: the named file (from the open archive, or from disk without
   one) is read here as if its statements stood in its place. */
include
  : INCLUDE name {
      int32_t failed = tokens->pushInclude(tokens, $2.w[0].s);
      vxe::_vxeFree($2.w[0].s);
      if (failed != 0) YYABORT;
    }
  ;

/* A name operand is a name token or a quoted string; both give a heap text
   that the statement's action owns. */
name
  : NAME
  | QUOTED_STRING
  ;

%%

namespace {

int wldlex(vxe::ParserValue* value, vxe::ParserContext* context, vxe::TokenSource* tokens) {
  context->tokenValue = vxe::ParserValue{};
  int32_t token = tokens->nextToken(tokens);
  // A scanner that gave up has reported why; the parse ends without a
  // syntax error of its own.
  if (token == vxe::kTokenOverflow) return TOK_WLDerror;
  if (token < 0) token = vxe::kTokenEnd;
  // The parser's own error code is no token of the language.
  if (token == TOK_WLDerror) token = TOK_WLDUNDEF;
  *value = context->tokenValue;
  return token;
}

void wlderror(vxe::ParserContext* context, vxe::TokenSource*, const char* message) {
  const char* text = std::strcmp(message, "memory exhausted") == 0 ? "Parser stack overflow"
                                                                   : "Syntax error";
  vxe::parError(context, "parser: %s", text);
}

}  // namespace

namespace vxe {

int32_t parParse(ParserContext* context, TokenSource* tokens) {
  if (context == nullptr || tokens == nullptr) return 1;
  context->tokenSource = tokens;
  ParserValue saved = context->tokenValue;
  int result = wldparse(context, tokens);
  context->tokenValue = saved;
  return result == 0 ? 0 : 1;
}

}  // namespace vxe
