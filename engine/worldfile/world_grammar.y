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

   The statements' actions live in statement_actions.h: each rule hands its
   values to one action function, which reports its own failures; the rule
   then stops the parse with YYABORT.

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

namespace vxe {
struct ParseState;
}
}

%code {
#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/volume.h"
#include "engine/worldfile/parser.h"
#include "engine/worldfile/statement_actions.h"
#include "engine/worldfile/token_source.h"
#include "engine/worldfile/tokens.h"

namespace {
int wldlex(vxe::ParserValue* value, vxe::ParserContext* context, vxe::TokenSource* tokens);
void wlderror(vxe::ParserContext* context, vxe::TokenSource* tokens, vxe::ParseState* state,
              const char* message);
}  // namespace
}

%define api.prefix {wld}
%define api.pure full
%define api.value.type {vxe::ParserValue}
%define api.token.prefix {TOK_}
%define parse.error simple
%param {vxe::ParserContext* context} {vxe::TokenSource* tokens}
%parse-param {vxe::ParseState* state}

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

/* Values that own heap blocks or engine objects are released when a parse
   stops with them unused. An action owns the values of its rule: it frees or
   hands on every one of them, also when it fails. */
%destructor { vxe::_vxeFree($$.w[0].p); } NAME QUOTED_STRING USERDATA BLOB name opt_tag opt_userdata
                                           opt_callback opt_sound
%destructor { vxe::_vxeFree($$.w[0].p); vxe::_vxeFree($$.w[1].p); } opt_wetwave
%destructor { vxe::parFreeRenderSpec(context, static_cast<vxe::RenderSpec*>($$.w[0].p)); } render_spec
%destructor { vxe::parDiscardObject(context, $$.w[0].p); } sprite_ref opt_volume volume
%destructor {
  if ($$.w[1].i != 0) {
    vxe::parFreeRenderSpec(context, static_cast<vxe::RenderSpec*>($$.w[0].p));
  } else {
    vxe::parDiscardObject(context, $$.w[0].p);
  }
} lod_item
%destructor { vxe::_vxeFree($$.w[0].p); vxe::_vxeFree($$.w[1].p); } texture_name
%destructor { vxe::_vxeFree($$.w[3].p); } obstacle_tail

%%

/* A world file:
     [ BEGINFILE int ] [ ZOTWORLD name ] [ DEFAULTPALETTEFILE name ]
     statement+ [ USERDATA data ] [ ENDWORLD name ]
   BEGINFILE, ZOTWORLD and ENDWORLD are read and ignored. An included file
   holds statements only. */
file
  : opt_beginfile opt_zotworld opt_palette statements world_userdata opt_endworld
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
world_userdata
  : %empty
  | USERDATA {
      if (context->world != nullptr) {
        vxe::_vxeFree(vxe::GetWorldUserData(context->world));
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
  | light_definition
  | point_light
  | simple_sprite_def
  | sprite2d_def
  | sprite3d_def
  | sprite4d_def
  | particle_sprite_def
  | composite_sprite_def
  | hierarchical_sprite_def
  | track_definition
  | track_instance
  | region_list
  | world_tree
  | actor_def
  | actor_inst
  | polyhedron_definition
  | sphere_list_definition
  | sound_definition
  | sound_instance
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

/* ---- Shared forms ------------------------------------------------------ */

/* A name operand is a name token or a quoted string; both give a heap text
   that the statement's action owns. */
name
  : NAME
  | QUOTED_STRING
  ;

/* The optional number after a block keyword or its END keyword: ignored. */
opt_label
  : %empty
  | INTEGER
  ;

opt_tag
  : %empty                        { $$.w[0].p = nullptr; }
  | TAG name                      { $$ = $2; }
  ;

opt_userdata
  : %empty                        { $$.w[0].p = nullptr; }
  | USERDATA                      { $$ = $1; }
  ;

point
  : XYZ FLOAT FLOAT FLOAT         { $$.w[0].f = $2.w[0].f; $$.w[1].f = $3.w[0].f; $$.w[2].f = $4.w[0].f; }
  ;

/* The points of a vertex list go where the list's head pointed them. */
points
  : point_item
  | points point_item
  ;

point_item
  : point { if (vxe::parAddPoint(context, state, $1.w[0].f, $1.w[1].f, $1.w[2].f)) YYABORT; }
  ;

/* NUMVERTICES int VERTEXLIST int { int }: 0-based indices, in the state. */
index_list
  : index_list_head VERTEXLIST index_items
  ;

index_list_head
  : NUMVERTICES INTEGER { if (vxe::parBeginIndexList(context, state, $2.w[0].i)) YYABORT; }
  ;

index_items
  : INTEGER                       { if (vxe::parAddIndex(context, state, $1.w[0].i)) YYABORT; }
  | index_items INTEGER           { if (vxe::parAddIndex(context, state, $2.w[0].i)) YYABORT; }
  ;

on_off
  : ON                            { $$.w[0].i = 1; }
  | OFF                           { $$.w[0].i = 0; }
  ;

/* Optional parts: w[0] the value (absent: its default), w[1].i 1 when given. */
opt_currentframe
  : %empty                        { $$.w[0].i = 0; $$.w[1].i = 0; }
  | CURRENTFRAME INTEGER          { $$.w[0].i = vxe::parIndexOf($2.w[0].i); $$.w[1].i = 1; }
  ;

opt_currentaction
  : %empty                        { $$.w[0].i = 0; $$.w[1].i = 0; }
  | CURRENTACTION INTEGER         { $$.w[0].i = vxe::parIndexOf($2.w[0].i); $$.w[1].i = 1; }
  ;

opt_sleep
  : %empty                        { $$.w[0].i = 0; $$.w[1].i = 0; }
  | SLEEP INTEGER                 { $$.w[0].i = $2.w[0].i; $$.w[1].i = 1; }
  ;

opt_skipframes
  : %empty                        { $$.w[0].i = 0; }
  | SKIPFRAMES on_off             { $$.w[0].i = $2.w[0].i; }
  ;

opt_centeroffset
  : %empty                        { $$.w[0].f = 0.0f; $$.w[1].f = 0.0f; $$.w[2].f = 0.0f; }
  | CENTEROFFSET FLOAT FLOAT FLOAT { $$.w[0].f = $2.w[0].f; $$.w[1].f = $3.w[0].f; $$.w[2].f = $4.w[0].f; }
  ;

opt_boundingradius
  : %empty                        { $$.w[0].f = 0.0f; $$.w[1].i = 0; }
  | BOUNDINGRADIUS FLOAT          { $$.w[0].f = $2.w[0].f; $$.w[1].i = 1; }
  ;

opt_scalefactor
  : %empty                        { $$.w[0].f = 0.0f; $$.w[1].i = 0; }
  | SCALEFACTOR FLOAT             { $$.w[0].f = $2.w[0].f; $$.w[1].i = 1; }
  ;

opt_floor
  : %empty                        { $$.w[0].i = 0; }
  | FLOOR                         { $$.w[0].i = 1; }
  ;

/* RENDERMETHOD method [ RENDERINFO block ]: a RenderSpec. */
render_spec
  : render_method opt_render_info {
      vxe::RenderSpec* spec = vxe::parEndRenderSpec(context, state);
      if (spec == nullptr) YYABORT;
      $$.w[0].p = spec;
    }
  ;

render_method
  : RENDERMETHOD RENDER_METHOD {
      if (vxe::parBeginRenderSpec(context, state, $2.w[0].u)) YYABORT;
    }
  | RENDERMETHOD USERDEFINED INTEGER {
      uint32_t method = 0;
      if (vxe::parUserDefinedMethod(context, $3.w[0].i, &method)) YYABORT;
      if (vxe::parBeginRenderSpec(context, state, method)) YYABORT;
    }
  ;

opt_render_info
  : %empty
  | render_info_head opt_pen opt_brightness opt_scaledambient opt_texture opt_uvorigin
    opt_uaxis opt_vaxis uv_pairs opt_twosided ENDRENDERINFO
  ;

render_info_head
  : RENDERINFO                    { vxe::parBeginRenderInfoBlock(state); }
  ;

opt_pen
  : %empty
  | PEN INTEGER                   { state->spec->info.pen = $2.w[0].u; }
  ;

opt_brightness
  : %empty
  | BRIGHTNESS FLOAT              { state->spec->info.brightness = $2.w[0].f; }
  ;

opt_scaledambient
  : %empty
  | SCALEDAMBIENT FLOAT           { state->spec->info.scaledAmbient = $2.w[0].f; }
  ;

opt_texture
  : %empty
  | SIMPLESPRITEINST texture_name opt_skipframes ENDSIMPLESPRITEINST {
      vxe::_vxeFree($2.w[1].p);
      if (vxe::parSetTexture(context, state, $2.w[0].s, $3.w[0].i)) YYABORT;
    }
  ;

/* Both spellings name the simple sprite definition; w[1] is spare. */
texture_name
  : TAG name                      { $$.w[0].p = $2.w[0].p; $$.w[1].p = nullptr; }
  | DEFINITION name               { $$.w[0].p = $2.w[0].p; $$.w[1].p = nullptr; }
  ;

opt_uvorigin
  : %empty
  | UVORIGIN FLOAT FLOAT FLOAT {
      state->spec->info.uvOrigin[0] = $2.w[0].f;
      state->spec->info.uvOrigin[1] = $3.w[0].f;
      state->spec->info.uvOrigin[2] = $4.w[0].f;
    }
  ;

opt_uaxis
  : %empty
  | UAXIS FLOAT FLOAT FLOAT FLOAT {
      if (vxe::parSetTextureAxis(context, state, 0, $2.w[0].f, $3.w[0].f, $4.w[0].f, $5.w[0].f)) YYABORT;
    }
  ;

opt_vaxis
  : %empty
  | VAXIS FLOAT FLOAT FLOAT FLOAT {
      if (vxe::parSetTextureAxis(context, state, 1, $2.w[0].f, $3.w[0].f, $4.w[0].f, $5.w[0].f)) YYABORT;
    }
  ;

uv_pairs
  : %empty
  | uv_pairs UV FLOAT FLOAT       { if (vxe::parAddUV(context, state, $3.w[0].f, $4.w[0].f)) YYABORT; }
  ;

opt_twosided
  : %empty
  | TWOSIDED                      { state->spec->info.twoSided = 1; }
  ;

/* A new instance of the named definition, or the null object. */
sprite_ref
  : NULLSPRITE                    { $$.w[0].p = &vxe::_vxeNullObject; }
  | sprite_kind name {
      void* sprite = vxe::parCreateSpriteReference(context, $1.w[0].i, $2.w[0].s);
      if (sprite == nullptr) YYABORT;
      $$.w[0].p = sprite;
    }
  ;

sprite_kind
  : SIMPLESPRITE                  { $$.w[0].i = TOK_SIMPLESPRITE; }
  | SPRITE2D                      { $$.w[0].i = TOK_SPRITE2D; }
  | SPRITE3D                      { $$.w[0].i = TOK_SPRITE3D; }
  | SPRITE4D                      { $$.w[0].i = TOK_SPRITE4D; }
  | PARTICLESPRITE                { $$.w[0].i = TOK_PARTICLESPRITE; }
  | COMPOSITESPRITE               { $$.w[0].i = TOK_COMPOSITESPRITE; }
  | HIERARCHICALSPRITE            { $$.w[0].i = TOK_HIERARCHICALSPRITE; }
  ;

/* Collision volume forms; absent: the null object. */
opt_volume
  : %empty                        { $$.w[0].p = &vxe::_vxeNullObject; }
  | volume                        { $$ = $1; }
  ;

volume
  : SPRITEVOLUMEONLY              { $$.w[0].p = &vxe::_vxeOwnVolumeMarker; }
  | SPHERE FLOAT {
      void* volume = vxe::CreateSphereVolume($2.w[0].f);
      if (volume == nullptr) {
        vxe::parError(context, "could not allocate collision volume");
        YYABORT;
      }
      $$.w[0].p = volume;
    }
  | POLYHEDRON DEFINITION name opt_tag opt_scalefactor ENDPOLYHEDRON {
      void* volume = vxe::parCreatePolyhedron(context, $3.w[0].s, $4.w[0].s, $5.w[0].f);
      if (volume == nullptr) YYABORT;
      $$.w[0].p = volume;
    }
  | SPHERELIST DEFINITION name opt_tag opt_scalefactor ENDSPHERELIST {
      void* volume = vxe::parCreateSphereList(context, $3.w[0].s, $4.w[0].s, $5.w[0].f);
      if (volume == nullptr) YYABORT;
      $$.w[0].p = volume;
    }
  ;

/* ---- Regions and the world tree ---------------------------------------- */

/* NUMREGIONS int region+: one block of region records for the statement;
   each region enters the world when it has been read. */
region_list
  : region_list_head regions { if (vxe::parEndRegionList(context, state)) YYABORT; }
  ;

region_list_head
  : NUMREGIONS INTEGER { if (vxe::parBeginRegionList(context, state, $2.w[0].i)) YYABORT; }
  ;

regions
  : region
  | regions region
  ;

region
  : region_head region_body ENDREGION opt_label { if (vxe::parEndRegion(context, state)) YYABORT; }
  | sky_head sky_body ENDREGION opt_label       { if (vxe::parEndSkyRegion(context, state)) YYABORT; }
  ;

region_head
  : REGION opt_label REGIONTAG name {
      if (vxe::parBeginRegion(context, state, vxe::kRegionDynamicInfo, $4.w[0].s)) YYABORT;
    }
  | ACTIVEGEOMETRYREGION opt_label REGIONTAG name {
      if (vxe::parBeginRegion(context, state, vxe::kRegionDynamicInfoActive, $4.w[0].s)) YYABORT;
    }
  ;

sky_head
  : SKYREGION opt_label REGIONTAG name {
      if (vxe::parBeginRegion(context, state, 0, $4.w[0].s)) YYABORT;
    }
  ;

ambient_light
  : AMBIENTLIGHT name { if (vxe::parSetRegionAmbientLight(context, state, $2.w[0].s)) YYABORT; }
  ;

region_body
  : ambient_light opt_proximal region_vertices walls obstacles vis_tree opt_regionfog
    opt_region_sphere opt_gouraud2 opt_reverbvolume opt_reverboffset region_userdata
  ;

opt_proximal
  : %empty
  | proximal_head proximal_items
  ;

proximal_head
  : NUMPROXIMALREGIONS INTEGER { if (vxe::parBeginProximalRegions(context, state, $2.w[0].i)) YYABORT; }
  ;

proximal_items
  : %empty
  | proximal_items PROXIMALREGION INTEGER FLOAT {
      if (vxe::parAddProximalRegion(context, state, $3.w[0].i, $4.w[0].f)) YYABORT;
    }
  ;

region_vertices
  : region_vertices_head points
  ;

region_vertices_head
  : NUMREGIONVERTEX INTEGER NUMRENDERVERTICES INTEGER {
      if (vxe::parBeginRegionVertices(context, state, $2.w[0].i, $4.w[0].i)) YYABORT;
    }
  ;

walls
  : walls_head wall_list
  ;

walls_head
  : NUMWALLS INTEGER { if (vxe::parBeginWalls(context, state, $2.w[0].i)) YYABORT; }
  ;

wall_list
  : wall
  | wall_list wall
  ;

/* WALL label [ FLOOR ] index-list render-spec ENDWALL label */
wall
  : WALL opt_label opt_floor index_list render_spec ENDWALL opt_label {
      if (vxe::parEndWall(context, state, $3.w[0].i, static_cast<vxe::RenderSpec*>($5.w[0].p))) YYABORT;
    }
  ;

obstacles
  : obstacles_head obstacle_list
  ;

obstacles_head
  : NUMOBSTACLES INTEGER NUMCUTTINGOBSTACLES INTEGER {
      if (vxe::parBeginObstacles(context, state, $2.w[0].i, $4.w[0].i)) YYABORT;
    }
  ;

obstacle_list
  : obstacle
  | obstacle_list obstacle
  ;

/* OBSTACLE label [ GEOMETRYCUTTINGOBSTACLE ] form NEXTREGION int [ FLOOR ]
   [ USERDATA data ] ENDOBSTACLE label */
obstacle
  : OBSTACLE opt_label opt_cutting obstacle_form obstacle_tail ENDOBSTACLE opt_label {
      vxe::ObstacleTemplate t{};
      t.type = $4.w[0].i;
      t.operand[0] = $4.w[1].i;
      t.operand[1] = $4.w[2].i;
      t.cutting = $3.w[0].i;
      t.nextRegion = $5.w[0].i;
      t.floor = $5.w[1].i;
      t.userData = $5.w[3].p;
      if (vxe::parAddObstacle(context, state, &t)) YYABORT;
    }
  ;

opt_cutting
  : %empty                        { $$.w[0].i = 0; }
  | GEOMETRYCUTTINGOBSTACLE       { $$.w[0].i = 1; }
  ;

/* w[0] NEXTREGION, w[1] FLOOR, w[3] the user data. */
obstacle_tail
  : NEXTREGION INTEGER opt_floor opt_userdata {
      $$.w[0].i = $2.w[0].i;
      $$.w[1].i = $3.w[0].i;
      $$.w[2].i = 0;
      $$.w[3].p = $4.w[0].p;
    }
  ;

/* w[0] the obstacle type, w[1] and w[2] the numbers after the leading 0. */
obstacle_form
  : XY_VERTEX obstacle_zero INTEGER          { $$.w[0].i = vxe::kObstacle2DVertex; $$.w[1].i = $3.w[0].i; $$.w[2].i = 0; }
  | XYZ_VERTEX obstacle_zero INTEGER         { $$.w[0].i = vxe::kObstacle3DVertex; $$.w[1].i = $3.w[0].i; $$.w[2].i = 0; }
  | XY_LINE obstacle_zero INTEGER INTEGER    { $$.w[0].i = vxe::kObstacle2DLine; $$.w[1].i = $3.w[0].i; $$.w[2].i = $4.w[0].i; }
  | XY_EDGE obstacle_zero INTEGER INTEGER    { $$.w[0].i = vxe::kObstacle2DEdge; $$.w[1].i = $3.w[0].i; $$.w[2].i = $4.w[0].i; }
  | XYZ_EDGE obstacle_zero INTEGER INTEGER   { $$.w[0].i = vxe::kObstacle3DEdge; $$.w[1].i = $3.w[0].i; $$.w[2].i = $4.w[0].i; }
  | PLANE obstacle_zero INTEGER              { $$.w[0].i = vxe::kObstaclePlane; $$.w[1].i = $3.w[0].i; $$.w[2].i = 0; }
  | EDGEPOLYGON obstacle_zero index_list     { $$.w[0].i = vxe::kObstacleEdgePolygon; $$.w[1].i = 0; $$.w[2].i = 0; }
  | EDGEWALL obstacle_zero INTEGER           { $$.w[0].i = vxe::kObstacleEdgeWallForm; $$.w[1].i = $3.w[0].i; $$.w[2].i = 0; }
  ;

/* The number that once named another region file: only 0 is accepted. */
obstacle_zero
  : INTEGER {
      if ($1.w[0].i != 0) {
        vxe::parError(context, "other regions no longer supported");
        YYABORT;
      }
    }
  ;

/* VISTREE NUMVISNODE int NUMVISLIST int visnode+ visible-list+ ENDVISTREE */
vis_tree
  : vis_tree_head vis_nodes visible_lists ENDVISTREE { if (vxe::parEndVisTree(context, state)) YYABORT; }
  ;

vis_tree_head
  : VISTREE NUMVISNODE INTEGER NUMVISLIST INTEGER {
      if (vxe::parBeginVisTree(context, state, $3.w[0].i, $5.w[0].i)) YYABORT;
    }
  ;

vis_nodes
  : vis_node
  | vis_nodes vis_node
  ;

vis_node
  : VISNODE opt_label NORMALABCD FLOAT FLOAT FLOAT FLOAT VISLISTINDEX INTEGER FRONTTREE INTEGER
    BACKTREE INTEGER ENDVISNODE opt_label {
      vxe::FileTreeNode node{$4.w[0].f, $5.w[0].f, $6.w[0].f, $7.w[0].f,
                             $9.w[0].i, $11.w[0].i, $13.w[0].i};
      if (vxe::parAddVisNode(context, state, node)) YYABORT;
    }
  ;

visible_lists
  : visible_list
  | visible_lists visible_list
  ;

visible_list
  : visible_list_head visible_regions ENDVISIBLELIST opt_label {
      if (vxe::parEndVisibleList(context, state)) YYABORT;
    }
  ;

visible_list_head
  : VISIBLELIST opt_label RANGE INTEGER {
      if (vxe::parBeginVisibleList(context, state, $4.w[0].i)) YYABORT;
    }
  ;

visible_regions
  : %empty
  | visible_regions INTEGER { if (vxe::parAddVisibleRegion(context, state, $2.w[0].i)) YYABORT; }
  ;

opt_regionfog
  : %empty
  | REGIONFOG                     { state->region.fog = 1; }
  ;

opt_region_sphere
  : %empty
  | SPHERE FLOAT FLOAT FLOAT FLOAT {
      state->region.hasSphere = 1;
      state->region.sphere[0] = $2.w[0].f;
      state->region.sphere[1] = $3.w[0].f;
      state->region.sphere[2] = $4.w[0].f;
      state->region.sphere[3] = $5.w[0].f;
    }
  ;

opt_gouraud2
  : %empty
  | ENABLEGOURAUD2                { state->region.gouraud2 = 1; }
  ;

opt_reverbvolume
  : %empty
  | REVERBVOLUME FLOAT            { state->region.reverbVolume = $2.w[0].f; }
  ;

opt_reverboffset
  : %empty
  | REVERBOFFSET INTEGER          { state->region.reverbOffset = $2.w[0].i; }
  ;

region_userdata
  : opt_userdata                  { state->region.userData = $1.w[0].p; }
  ;

/* SKYREGION label REGIONTAG name AMBIENTLIGHT name NUMREGIONVERTEX int point+
   action-list [ CURRENTACTION int ] [ FOGDISTANCE float ]
   [ SPHERE float float float float ] [ USERDATA data ] ENDREGION label */
sky_body
  : ambient_light sky_vertices action_list sky_currentaction opt_fogdistance opt_region_sphere
    region_userdata
  ;

sky_vertices
  : sky_vertices_head points
  ;

sky_vertices_head
  : NUMREGIONVERTEX INTEGER { if (vxe::parBeginSkyVertices(context, state, $2.w[0].i)) YYABORT; }
  ;

sky_currentaction
  : opt_currentaction             { state->region.currentAction = $1.w[0].i; }
  ;

opt_fogdistance
  : %empty
  | FOGDISTANCE FLOAT             { state->region.fogDistance = $2.w[0].f; }
  ;

/* NUMACTIONS int action+ (backdrop regions and actor definitions). */
action_list
  : action_list_head actions
  ;

action_list_head
  : NUMACTIONS INTEGER { if (vxe::parBeginActionList(context, state, $2.w[0].i)) YYABORT; }
  ;

actions
  : action
  | actions action
  ;

action
  : action_head levels_of_detail ENDACTION opt_label { if (vxe::parEndAction(context, state)) YYABORT; }
  ;

action_head
  : ACTION opt_label NUMLEVELSOFDETAIL INTEGER {
      if (vxe::parBeginAction(context, state, $4.w[0].i)) YYABORT;
    }
  ;

levels_of_detail
  : level_of_detail
  | levels_of_detail level_of_detail
  ;

level_of_detail
  : LEVELOFDETAIL opt_label lod_item opt_mindistance opt_maxdistance ENDLEVELOFDETAIL opt_label {
      if (vxe::parAddLevelOfDetail(context, state, $3.w[0].p, $3.w[1].i, $4.w[1].i, $4.w[0].f,
                                   $5.w[1].i, $5.w[0].f)) YYABORT;
    }
  ;

/* w[0] the item, w[1].i 1 for a render spec, 0 for a sprite. */
lod_item
  : sprite_ref                    { $$.w[0].p = $1.w[0].p; $$.w[1].i = 0; }
  | render_spec                   { $$.w[0].p = $1.w[0].p; $$.w[1].i = 1; }
  ;

opt_mindistance
  : %empty                        { $$.w[0].f = 0.0f; $$.w[1].i = 0; }
  | MINDISTANCE FLOAT             { $$.w[0].f = $2.w[0].f; $$.w[1].i = 1; }
  ;

opt_maxdistance
  : %empty                        { $$.w[0].f = 0.0f; $$.w[1].i = 0; }
  | MAXDISTANCE FLOAT             { $$.w[0].f = $2.w[0].f; $$.w[1].i = 1; }
  ;

/* WORLDTREE NUMWORLDNODES int worldnode+ ENDWORLDTREE */
world_tree
  : world_tree_head world_nodes ENDWORLDTREE { if (vxe::parEndWorldTree(context, state)) YYABORT; }
  ;

world_tree_head
  : WORLDTREE NUMWORLDNODES INTEGER { if (vxe::parBeginWorldTree(context, state, $3.w[0].i)) YYABORT; }
  ;

world_nodes
  : world_node
  | world_nodes world_node
  ;

world_node
  : WORLDNODE opt_label NORMALABCD FLOAT FLOAT FLOAT FLOAT WORLDREGIONTAG INTEGER FRONTTREE INTEGER
    BACKTREE INTEGER ENDWORLDNODE opt_label {
      vxe::FileTreeNode node{$4.w[0].f, $5.w[0].f, $6.w[0].f, $7.w[0].f,
                             $9.w[0].i, $11.w[0].i, $13.w[0].i};
      if (vxe::parAddWorldNode(context, state, node)) YYABORT;
    }
  ;

/* ---- Lights, point lights, sounds -------------------------------------- */

/* LIGHTDEFINITION TAG name NUMFRAMES int LIGHTLEVELS float+
   [ CURRENTFRAME int ] [ SLEEP int ] [ SKIPFRAMES ON or OFF ] ENDLIGHTDEFINITION */
light_definition
  : LIGHTDEFINITION TAG name light_levels_head LIGHTLEVELS light_levels opt_currentframe
    opt_sleep opt_skipframes ENDLIGHTDEFINITION {
      if (vxe::parDefineLight(context, state, $3.w[0].s, $7.w[0].i, $8.w[0].i, $9.w[0].i)) YYABORT;
    }
  ;

light_levels_head
  : NUMFRAMES INTEGER { if (vxe::parBeginLightLevels(context, state, $2.w[0].i)) YYABORT; }
  ;

light_levels
  : FLOAT                         { if (vxe::parAddLightLevel(context, state, $1.w[0].f)) YYABORT; }
  | light_levels FLOAT            { if (vxe::parAddLightLevel(context, state, $2.w[0].f)) YYABORT; }
  ;

/* POINTLIGHT [ TAG name ] XYZ float float float LIGHT name
   RADIUSOFINFLUENCE float ENDPOINTLIGHT */
point_light
  : POINTLIGHT opt_tag point LIGHT name RADIUSOFINFLUENCE FLOAT ENDPOINTLIGHT {
      const float position[3] = {$3.w[0].f, $3.w[1].f, $3.w[2].f};
      if (vxe::parCreatePointLight(context, $2.w[0].s, position, $5.w[0].s, $7.w[0].f)) YYABORT;
    }
  ;

/* SOUNDDEFINITION TAG name DRYWAVE name [ TAG name ] [ WETWAVE name [ TAG name ] ]
   [ NUMBUFFERS int ] settings [ DELTATIME int ] [ DESTROYTIME int ] ENDSOUNDDEFINITION
   The settings are collected in the state. */
sound_definition
  : SOUNDDEFINITION TAG name DRYWAVE name opt_tag opt_wetwave opt_numbuffers sound_settings
    opt_deltatime opt_destroytime ENDSOUNDDEFINITION {
      if (vxe::parDefineSound(context, state, $3.w[0].s, $5.w[0].s, $6.w[0].s, $7.w[0].s,
                              $7.w[1].s, $8.w[0].i, $10.w[0].i, $11.w[0].i)) YYABORT;
    }
  ;

/* SOUNDINSTANCE DEFINITION name [ TAG name ] [ XYZ float float float ]
   [ BEGINTIME int ] settings [ DELTATIME int ] [ DESTROYTIME int ] ENDSOUNDINSTANCE */
sound_instance
  : SOUNDINSTANCE DEFINITION name opt_tag opt_point opt_begintime sound_settings opt_deltatime
    opt_destroytime ENDSOUNDINSTANCE {
      const float position[3] = {$5.w[0].f, $5.w[1].f, $5.w[2].f};
      if (vxe::parCreateSound(context, state, $3.w[0].s, $4.w[0].s, position, $6.w[0].i,
                              $8.w[0].i, $9.w[0].i)) YYABORT;
    }
  ;

/* WETWAVE name [ TAG name ]: w[0] the file name, w[1] the tag. */
opt_wetwave
  : %empty                        { $$.w[0].p = nullptr; $$.w[1].p = nullptr; }
  | WETWAVE name opt_tag          { $$.w[0].p = $2.w[0].p; $$.w[1].p = $3.w[0].p; }
  ;

opt_numbuffers
  : %empty                        { $$.w[0].i = 0; }
  | NUMBUFFERS INTEGER            { $$.w[0].i = $2.w[0].i; }
  ;

opt_point
  : %empty                        { $$.w[0].f = 0.0f; $$.w[1].f = 0.0f; $$.w[2].f = 0.0f; }
  | point                         { $$ = $1; }
  ;

opt_begintime
  : %empty                        { $$.w[0].i = 0; }
  | BEGINTIME INTEGER             { $$.w[0].i = $2.w[0].i; }
  ;

opt_deltatime
  : %empty                        { $$.w[0].i = 0; }
  | DELTATIME INTEGER             { $$.w[0].i = $2.w[0].i; }
  ;

opt_destroytime
  : %empty                        { $$.w[0].i = 0; }
  | DESTROYTIME INTEGER           { $$.w[0].i = $2.w[0].i; }
  ;

/* Each optional setting passes through its rule once per statement, so the
   empty alternatives clear what the previous statement left. */
sound_settings
  : opt_sound_volume opt_sound_pan opt_sound_doppler opt_sound_switch_immediate
    opt_sound_switch_update opt_sound_switch_temporary opt_sound_switch_interrupt
    opt_sound_switch_sync opt_sound_switch_reverb opt_sound_switch_loop
  ;

opt_sound_volume
  : %empty                        { vxe::parSetSoundAmount(state, vxe::kSoundSettingVolume, 0, 0, 1.0f); }
  | VOLUME FLOAT POSITIONBASED    { vxe::parSetSoundAmount(state, vxe::kSoundSettingVolume, 1, 1, $2.w[0].f); }
  | VOLUME FLOAT CONSTANT         { vxe::parSetSoundAmount(state, vxe::kSoundSettingVolume, 1, 0, $2.w[0].f); }
  ;

opt_sound_pan
  : %empty                        { vxe::parSetSoundAmount(state, vxe::kSoundSettingPan, 0, 0, 0.0f); }
  | PAN POSITIONBASED             { vxe::parSetSoundAmount(state, vxe::kSoundSettingPan, 1, 1, 0.0f); }
  | PAN FLOAT                     { vxe::parSetSoundAmount(state, vxe::kSoundSettingPan, 1, 0, $2.w[0].f); }
  ;

opt_sound_doppler
  : %empty                        { vxe::parSetSoundAmount(state, vxe::kSoundSettingDoppler, 0, 0, 1.0f); }
  | DOPPLER FLOAT POSITIONBASED   { vxe::parSetSoundAmount(state, vxe::kSoundSettingDoppler, 1, 1, $2.w[0].f); }
  | DOPPLER FLOAT CONSTANT        { vxe::parSetSoundAmount(state, vxe::kSoundSettingDoppler, 1, 0, $2.w[0].f); }
  ;

opt_sound_switch_immediate
  : %empty                        { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchImmediate, -1); }
  | IMMEDIATE on_off              { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchImmediate, $2.w[0].i); }
  ;
opt_sound_switch_update
  : %empty                        { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchUpdate, -1); }
  | UPDATE on_off                 { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchUpdate, $2.w[0].i); }
  ;
opt_sound_switch_temporary
  : %empty                        { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchTemporary, -1); }
  | TEMPORARY on_off              { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchTemporary, $2.w[0].i); }
  ;
opt_sound_switch_interrupt
  : %empty                        { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchInterrupt, -1); }
  | INTERRUPT on_off              { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchInterrupt, $2.w[0].i); }
  ;
opt_sound_switch_sync
  : %empty                        { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchSync, -1); }
  | SYNC on_off                   { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchSync, $2.w[0].i); }
  ;
opt_sound_switch_reverb
  : %empty                        { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchReverb, -1); }
  | REVERB on_off                 { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchReverb, $2.w[0].i); }
  ;
opt_sound_switch_loop
  : %empty                        { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchLoop, -1); }
  | LOOP on_off                   { vxe::parSetSoundSwitch(state, vxe::kSoundSwitchLoop, $2.w[0].i); }
  ;

/* ---- Simple sprites and bitmaps ---------------------------------------- */

/* SIMPLESPRITEDEF label SIMPLESPRITETAG name NUMFRAMES int FRAME+
   [ CURRENTFRAME int ] [ SLEEP int ] [ SKIPFRAMES ON or OFF ]
   ENDSIMPLESPRITEDEF label */
simple_sprite_def
  : SIMPLESPRITEDEF opt_label SIMPLESPRITETAG name frames_head frames opt_currentframe opt_sleep
    opt_skipframes ENDSIMPLESPRITEDEF opt_label {
      if (vxe::parDefineSimpleSprite(context, state, $4.w[0].s, $7.w[0].i, $8.w[0].i, $9.w[0].i)) YYABORT;
    }
  ;

frames_head
  : NUMFRAMES INTEGER { if (vxe::parBeginFrames(context, state, $2.w[0].i)) YYABORT; }
  ;

frames
  : frame
  | frames frame
  ;

/* FRAME file tag */
frame
  : FRAME name name { if (vxe::parAddFrame(context, state, $2.w[0].s, $3.w[0].s)) YYABORT; }
  ;

/* ---- Sprite kinds ------------------------------------------------------ */

/* A sprite's vertex list: NUMVERTICES int point+ (3D sprites, polyhedra). */
sprite_vertices
  : sprite_vertices_head points
  ;

sprite_vertices_head
  : NUMVERTICES INTEGER {
      if (vxe::parBeginPoints(context, state, &state->vertices, $2.w[0].i, "NUMVERTICES")) YYABORT;
    }
  ;

/* 2DSPRITEDEF label 2DSPRITETAG name [ CENTEROFFSET ] NUMFRAMES int
   [ CURRENTFRAME int ] [ SLEEP int ] [ SKIPFRAMES ] SPRITESIZE float float
   NUMPITCHES int pitch+ render-spec [ volume ] [ BOUNDINGRADIUS float ]
   END2DSPRITEDEF label */
sprite2d_def
  : SPRITE2DDEF opt_label SPRITE2DTAG name opt_centeroffset sprite2d_frames_head opt_currentframe
    opt_sleep opt_skipframes SPRITESIZE FLOAT FLOAT pitches_head pitches render_spec
    opt_volume opt_boundingradius END2DSPRITEDEF opt_label {
      const float centre[3] = {$5.w[0].f, $5.w[1].f, $5.w[2].f};
      const float size[2] = {$11.w[0].f, $12.w[0].f};
      if (vxe::parDefine2DSprite(context, state, $4.w[0].s, centre, $7.w[0].i, $8.w[0].i,
                                 $9.w[0].i, size, static_cast<vxe::RenderSpec*>($15.w[0].p),
                                 $16.w[0].p, $17.w[0].f)) YYABORT;
    }
  ;

sprite2d_frames_head
  : NUMFRAMES INTEGER { if (vxe::parBegin2DSprite(context, state, $2.w[0].i)) YYABORT; }
  ;

pitches_head
  : NUMPITCHES INTEGER { if (vxe::parBeginPitches(context, state, $2.w[0].i)) YYABORT; }
  ;

pitches
  : pitch
  | pitches pitch
  ;

pitch
  : pitch_head headings ENDPITCH opt_label { if (vxe::parEndPitch(context, state)) YYABORT; }
  ;

pitch_head
  : PITCH opt_label PITCHCAP INTEGER NUMHEADINGS INTEGER {
      if (vxe::parBeginPitch(context, state, $4.w[0].i, $6.w[0].i)) YYABORT;
    }
  ;

headings
  : heading
  | headings heading
  ;

heading
  : heading_head frames ENDHEADING opt_label { if (vxe::parEndHeading(context, state)) YYABORT; }
  ;

heading_head
  : HEADING opt_label HEADINGCAP INTEGER { if (vxe::parBeginHeading(context, state, $4.w[0].i)) YYABORT; }
  ;

/* 3DSPRITEDEF label 3DSPRITETAG name [ ENABLEGOURAUD2 ] [ CENTEROFFSET ]
   vertex-list NUMBSPNODES int bspnode+ [ volume ] [ BOUNDINGRADIUS float ]
   END3DSPRITEDEF label */
sprite3d_def
  : SPRITE3DDEF opt_label SPRITE3DTAG name opt_sprite_gouraud2 opt_centeroffset sprite_vertices
    bsp_head bsp_nodes opt_volume opt_boundingradius END3DSPRITEDEF opt_label {
      const float centre[3] = {$6.w[0].f, $6.w[1].f, $6.w[2].f};
      if (vxe::parDefine3DSprite(context, state, $4.w[0].s, $5.w[0].i, centre, $10.w[0].p,
                                 $11.w[0].f)) YYABORT;
    }
  ;

opt_sprite_gouraud2
  : %empty                        { $$.w[0].i = 0; }
  | ENABLEGOURAUD2                { $$.w[0].i = 1; }
  ;

bsp_head
  : NUMBSPNODES INTEGER { if (vxe::parBegin3DFaces(context, state, $2.w[0].i)) YYABORT; }
  ;

bsp_nodes
  : bsp_node
  | bsp_nodes bsp_node
  ;

/* BSPNODE label index-list render-spec FRONTTREE int BACKTREE int ENDBSPNODE label */
bsp_node
  : BSPNODE opt_label index_list render_spec FRONTTREE INTEGER BACKTREE INTEGER ENDBSPNODE opt_label {
      if (vxe::parAdd3DFace(context, state, static_cast<vxe::RenderSpec*>($4.w[0].p), $6.w[0].i,
                            $8.w[0].i)) YYABORT;
    }
  ;

/* 4DSPRITEDEF label 4DSPRITETAG name NUMFRAMES int sprite-reference+
   [ CURRENTFRAME int ] [ SLEEP int ] [ SKIPFRAMES ] [ CENTEROFFSET ]
   [ volume ] [ BOUNDINGRADIUS float ] END4DSPRITEDEF label */
sprite4d_def
  : SPRITE4DDEF opt_label SPRITE4DTAG name sprite_frames_head sprite_frames opt_currentframe
    opt_sleep opt_skipframes opt_centeroffset opt_volume opt_boundingradius END4DSPRITEDEF opt_label {
      const float centre[3] = {$10.w[0].f, $10.w[1].f, $10.w[2].f};
      if (vxe::parDefine4DSprite(context, state, $4.w[0].s, $7.w[0].i, $8.w[0].i, $9.w[0].i,
                                 centre, $11.w[0].p, $12.w[0].f)) YYABORT;
    }
  ;

sprite_frames_head
  : NUMFRAMES INTEGER {
      if (vxe::parBeginArray(context, &state->spriteFrames, sizeof(void*), $2.w[0].i, "NUMFRAMES")) YYABORT;
    }
  ;

sprite_frames
  : sprite_frame
  | sprite_frames sprite_frame
  ;

sprite_frame
  : sprite_ref { if (vxe::parAddSpriteFrame(context, state, $1.w[0].p)) YYABORT; }
  ;

/* PARTICLESPRITEDEF label PARTICLESPRITETAG name [ CENTEROFFSET ]
   [ LARGEDOTS ON or OFF ] NUMVERTICES int particle+ render-spec [ volume ]
   [ BOUNDINGRADIUS float ] ENDPARTICLESPRITEDEF label */
particle_sprite_def
  : PARTICLESPRITEDEF opt_label PARTICLESPRITETAG name opt_centeroffset opt_largedots particles_head
    particles render_spec opt_volume opt_boundingradius ENDPARTICLESPRITEDEF opt_label {
      const float centre[3] = {$5.w[0].f, $5.w[1].f, $5.w[2].f};
      if (vxe::parDefineParticleSprite(context, state, $4.w[0].s, centre, $6.w[0].i,
                                       static_cast<vxe::RenderSpec*>($9.w[0].p), $10.w[0].p,
                                       $11.w[0].f)) YYABORT;
    }
  ;

opt_largedots
  : %empty                        { $$.w[0].i = 0; }
  | LARGEDOTS on_off              { $$.w[0].i = $2.w[0].i; }
  ;

particles_head
  : NUMVERTICES INTEGER { if (vxe::parBeginParticles(context, state, $2.w[0].i)) YYABORT; }
  ;

particles
  : particle
  | particles particle
  ;

/* XYZPEN x y z pen */
particle
  : XYZPEN FLOAT FLOAT FLOAT INTEGER {
      if (vxe::parAddParticle(context, state, $2.w[0].f, $3.w[0].f, $4.w[0].f, $5.w[0].i)) YYABORT;
    }
  ;

/* COMPOSITESPRITEDEF label COMPOSITESPRITETAG name NUMFRAMES int
   NUMCOMPONENTS int component+ [ CURRENTFRAME int ] [ SLEEP int ]
   [ SKIPFRAMES ] [ CENTEROFFSET ] [ volume ] [ BOUNDINGRADIUS float ]
   ENDCOMPOSITESPRITEDEF label */
composite_sprite_def
  : COMPOSITESPRITEDEF opt_label COMPOSITESPRITETAG name composite_head components opt_currentframe
    opt_sleep opt_skipframes opt_centeroffset opt_volume opt_boundingradius
    ENDCOMPOSITESPRITEDEF opt_label {
      const float centre[3] = {$10.w[0].f, $10.w[1].f, $10.w[2].f};
      if (vxe::parDefineCompositeSprite(context, state, $4.w[0].s, $7.w[0].i, $8.w[0].i,
                                        $9.w[0].i, centre, $11.w[0].p, $12.w[0].f)) YYABORT;
    }
  ;

composite_head
  : NUMFRAMES INTEGER NUMCOMPONENTS INTEGER {
      if (vxe::parBeginComposite(context, state, $2.w[0].i, $4.w[0].i)) YYABORT;
    }
  ;

components
  : component
  | components component
  ;

component
  : component_head transforms ENDCOMPONENT opt_label { if (vxe::parEndComponent(context, state)) YYABORT; }
  ;

component_head
  : COMPONENT opt_label sprite_ref { if (vxe::parBeginComponent(context, state, $3.w[0].p)) YYABORT; }
  ;

transforms
  : transform
  | transforms transform
  ;

/* FRAMETRANSFORM scale a1 a2 a3 x y z */
transform
  : FRAMETRANSFORM FLOAT INTEGER INTEGER INTEGER FLOAT FLOAT FLOAT {
      if (vxe::parAddPartTransform(context, state, $2.w[0].f, $3.w[0].i, $4.w[0].i, $5.w[0].i,
                                   $6.w[0].f, $7.w[0].f, $8.w[0].f)) YYABORT;
    }
  ;

/* HIERARCHICALSPRITEDEF TAG name NUMDAGS int dag+ [ CENTEROFFSET ] [ volume ]
   [ BOUNDINGRADIUS float ] ENDHIERARCHICALSPRITEDEF */
hierarchical_sprite_def
  : HIERARCHICALSPRITEDEF TAG name dags_head dags opt_centeroffset opt_volume opt_boundingradius
    ENDHIERARCHICALSPRITEDEF {
      const float centre[3] = {$6.w[0].f, $6.w[1].f, $6.w[2].f};
      if (vxe::parDefineHierarchicalSprite(context, state, $3.w[0].s, centre, $7.w[0].p,
                                           $8.w[0].f)) YYABORT;
    }
  ;

dags_head
  : NUMDAGS INTEGER { if (vxe::parBeginDags(context, state, $2.w[0].i)) YYABORT; }
  ;

dags
  : dag
  | dags dag
  ;

/* DAG [ TAG name ] sprite-reference [ CENTEROFFSET ] TRACK name NUMSUBDAGS int
   [ SUBDAGLIST int+ ] ENDDAG; the DAG's CENTEROFFSET is read and not used. */
dag
  : DAG opt_tag sprite_ref opt_centeroffset TRACK name subdags_head opt_subdags ENDDAG {
      if (vxe::parEndDag(context, state, $2.w[0].s, $3.w[0].p, $6.w[0].s)) YYABORT;
    }
  ;

subdags_head
  : NUMSUBDAGS INTEGER {
      if (vxe::parBeginArray(context, &state->subDags, sizeof(int32_t), $2.w[0].i, "NUMSUBDAGS")) YYABORT;
    }
  ;

opt_subdags
  : %empty
  | SUBDAGLIST subdag_numbers
  ;

subdag_numbers
  : subdag_number
  | subdag_numbers subdag_number
  ;

subdag_number
  : INTEGER { if (vxe::parAddSubDag(context, state, $1.w[0].i)) YYABORT; }
  ;

/* ---- Tracks ------------------------------------------------------------ */

/* TRACKDEFINITION TAG name NUMFRAMES int keyframe+ ENDTRACKDEFINITION */
track_definition
  : TRACKDEFINITION TAG name track_frames_head keyframes ENDTRACKDEFINITION {
      if (vxe::parDefineTrack(context, state, $3.w[0].s)) YYABORT;
    }
  ;

track_frames_head
  : NUMFRAMES INTEGER { if (vxe::parBeginTrackFrames(context, state, $2.w[0].i)) YYABORT; }
  ;

keyframes
  : keyframe
  | keyframes keyframe
  ;

keyframe
  : FRAMETRANSFORM FLOAT INTEGER INTEGER INTEGER FLOAT FLOAT FLOAT {
      if (vxe::parAddTrackFrame(context, state, $2.w[0].f, $3.w[0].i, $4.w[0].i, $5.w[0].i,
                                $6.w[0].f, $7.w[0].f, $8.w[0].f)) YYABORT;
    }
  ;

/* TRACKINSTANCE TAG name DEFINITION name [ CURRENTFRAME int ] [ REVERSE ]
   [ INTERPOLATE ] [ SLEEP int ] ENDTRACKINSTANCE */
track_instance
  : TRACKINSTANCE TAG name DEFINITION name opt_currentframe opt_reverse opt_interpolate opt_sleep
    ENDTRACKINSTANCE {
      if (vxe::parCreateTrackInstance(context, $3.w[0].s, $5.w[0].s, $7.w[0].i, $8.w[0].i,
                                      $9.w[0].i)) YYABORT;
    }
  ;

opt_reverse
  : %empty                        { $$.w[0].i = 0; }
  | REVERSE                       { $$.w[0].i = 1; }
  ;

opt_interpolate
  : %empty                        { $$.w[0].i = 0; }
  | INTERPOLATE                   { $$.w[0].i = 1; }
  ;

/* ---- Actors and collision volumes --------------------------------------- */

/* ACTORDEF label ACTORTAG name [ ACTIVEGEOMETRY ] [ CALLBACK name ]
   action-list [ CURRENTACTION int ] [ location ] [ volume ] [ USERDATA data ]
   ENDACTORDEF label */
actor_def
  : ACTORDEF opt_label ACTORTAG name opt_activegeometry opt_callback action_list opt_currentaction
    opt_location opt_volume opt_userdata ENDACTORDEF opt_label {
      if (vxe::parDefineActor(context, state, $4.w[0].s, $5.w[0].i, $6.w[0].s, $8.w[0].i,
                              $10.w[0].p, $11.w[0].p)) YYABORT;
    }
  ;

opt_activegeometry
  : %empty                        { $$.w[0].i = 0; }
  | ACTIVEGEOMETRY                { $$.w[0].i = 1; }
  ;

opt_callback
  : %empty                        { $$.w[0].p = nullptr; }
  | CALLBACK name                 {
      /* Looked up here, so that a missing one is reported on this line. */
      vxe::parFindCallback(context, $2.w[0].s);
      $$ = $2;
    }
  ;

/* LOCATION region x y z heading pitch roll: kept in the state. */
opt_location
  : %empty                        { vxe::parSetLocation(state, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0); }
  | LOCATION INTEGER FLOAT FLOAT FLOAT INTEGER INTEGER INTEGER {
      vxe::parSetLocation(state, 1, $2.w[0].i, $3.w[0].f, $4.w[0].f, $5.w[0].f, $6.w[0].i,
                          $7.w[0].i, $8.w[0].i);
    }
  ;

/* ACTORINST label DEFINITION name [ TAG name ] [ ACTIVE ] [ CURRENTACTION int ]
   [ location ] [ volume ] [ SPRITESIZE float float ] [ BOUNDINGRADIUS float ]
   [ SCALEFACTOR float ] [ SOUND name ] [ USERDATA data ] ENDACTORINST label */
actor_inst
  : ACTORINST opt_label DEFINITION name opt_tag opt_active opt_currentaction opt_location
    opt_volume opt_spritesize opt_boundingradius opt_scalefactor opt_sound opt_userdata
    ENDACTORINST opt_label {
      const float size[2] = {$10.w[0].f, $10.w[1].f};
      if (vxe::parCreateActor(context, state, $4.w[0].s, $5.w[0].s, $6.w[0].i, $7.w[0].i,
                              $9.w[0].p, size, $11.w[0].f, $12.w[0].f, $13.w[0].s,
                              $14.w[0].p)) YYABORT;
    }
  ;

opt_active
  : %empty                        { $$.w[0].i = 0; }
  | ACTIVE                        { $$.w[0].i = 1; }
  ;

/* SPRITESIZE w h: w[0] w, w[1] h; absent 0, 0. */
opt_spritesize
  : %empty                        { $$.w[0].f = 0.0f; $$.w[1].f = 0.0f; }
  | SPRITESIZE FLOAT FLOAT        { $$.w[0].f = $2.w[0].f; $$.w[1].f = $3.w[0].f; }
  ;

opt_sound
  : %empty                        { $$.w[0].p = nullptr; }
  | SOUND name                    { $$ = $2; }
  ;

/* POLYHEDRONDEFINITION TAG name BOUNDINGRADIUS float SCALEFACTOR float
   vertex-list NUMFACES int face+ ENDPOLYHEDRONDEFINITION */
polyhedron_definition
  : POLYHEDRONDEFINITION TAG name BOUNDINGRADIUS FLOAT SCALEFACTOR FLOAT sprite_vertices faces_head
    faces ENDPOLYHEDRONDEFINITION {
      if (vxe::parDefinePolyhedron(context, state, $3.w[0].s, $5.w[0].f, $7.w[0].f)) YYABORT;
    }
  ;

faces_head
  : NUMFACES INTEGER { if (vxe::parBeginPolyhedronFaces(context, state, $2.w[0].i)) YYABORT; }
  ;

faces
  : face
  | faces face
  ;

/* FACE label index-list ENDFACE label */
face
  : FACE opt_label index_list ENDFACE opt_label { if (vxe::parAddPolyhedronFace(context, state)) YYABORT; }
  ;

/* SPHERELISTDEFINITION TAG name BOUNDINGRADIUS float SCALEFACTOR float
   NUMSPHERES int sphere+ ENDSPHERELISTDEFINITION */
sphere_list_definition
  : SPHERELISTDEFINITION TAG name BOUNDINGRADIUS FLOAT SCALEFACTOR FLOAT spheres_head spheres
    ENDSPHERELISTDEFINITION {
      if (vxe::parDefineSphereList(context, state, $3.w[0].s, $5.w[0].f, $7.w[0].f)) YYABORT;
    }
  ;

spheres_head
  : NUMSPHERES INTEGER { if (vxe::parBeginSpheres(context, state, $2.w[0].i)) YYABORT; }
  ;

spheres
  : sphere
  | spheres sphere
  ;

/* SPHERE x y z radius */
sphere
  : SPHERE FLOAT FLOAT FLOAT FLOAT {
      if (vxe::parAddSphere(context, state, $2.w[0].f, $3.w[0].f, $4.w[0].f, $5.w[0].f)) YYABORT;
    }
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

void wlderror(vxe::ParserContext* context, vxe::TokenSource*, vxe::ParseState*,
              const char* message) {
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
  ParseState* state = parCreateParseState();
  if (state == nullptr) {
    parError(context, "parser: %s", "Not enough space for parser stacks");
    return 1;
  }
  int result = wldparse(context, tokens, state);
  // What an unfinished statement had collected goes with the parse.
  parFreeParseState(context, state);
  context->tokenValue = saved;
  return result == 0 ? 0 : 1;
}

}  // namespace vxe
