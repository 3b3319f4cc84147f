// The constant-depth texture method (TEXTURE3): a planar polygon drawn along
// its lines of constant depth, on which u and v are affine. The set-up
// projects the clipped polygon, forms the texture-gradient planes s, t, w
// (u = s / w, v = t / w) and classifies the polygon: its lines of constant
// depth are the screen rows (mode 3, horizontal rasterizers), steep (mode 1)
// or shallow (mode 2). In modes 1 and 2 the line builders fill the render
// context's line table: segments of 2^k lines, u and v across each as
// quadratics with forward differences, and the change of every word for one
// step along the lines; the steep rasterizers draw row by row from it, the
// shallow ones take the uncovered pixels over row by row and draw them
// column by column.
//
// Pixel operations as in the other texture families: Copy, Remap (the
// render info's remapRow), Light (context table by light band), LightFog
// (by fog band x 4096 + light band x 256). Texture coordinates inside the
// rasterizers are 10.22 (texels x 2^22).
#pragma once

#include <cstdint>

#include "engine/draw/line_records.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"
#include "engine/raster/reciprocal/const_depth_horizontal.h"
#include "engine/scene/render_info.h"

namespace vxe {

// Zero depth gives kErrTextureZeroDepthFirst / Other (raster_vocabulary.h).

constexpr int32_t kConstZSteep = 1;
constexpr int32_t kConstZShallow = 2;
constexpr int32_t kConstZHorizontal = 3;

// The set-up of one clipped polygon of n vertices (lens-scaled camera space,
// clockwise on the screen) with its render info: screen vertices (x, y,
// light; fog too in the LightFog form), topVertex, the row and column
// bounds, the gradients and constZMode, and in modes 1 and 2 the line range
// and slope and the line table. 1 in mode 3, else the line builder's result
// (1, or -1 when the table cannot grow); kErrConstZZeroDepthFirst / kErrConstZZeroDepthOther for a
// vertex at zero depth (only the screen vertices before it written); kErrGeneral when n is below 1
// or beyond the clip buffers.
int32_t _vxeSetupConstZ(RenderContext* context, const ClipVertex* vertices, int32_t n,
                        RenderInfo* info);
int32_t _vxeSetupConstZLightFog(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info);

// The line builders: the table of the lines steepLineFirst .. steepLineLast
// (positions where they cross firstRow: 12.20, or 16.16 with lineFixed16 = 1
// beyond -2038 .. 2038) or shallowLineFirst .. shallowLineLast (where they
// cross firstColumn, 12.20). Records 0 .. lineRecordsUsed - 1 are segments;
// record lineRecordsUsed closes the table: its position is 8 lines beyond
// the last segment's end and its segLines is kClosingRecordLines (the
// rasterizers stop their searches there). 1, or -1 when the table cannot
// grow (the table then freed by the growth).
constexpr int32_t kClosingRecordLines = -1;
int32_t _vxeBuildLineRecordsSteep(RenderContext* context);
int32_t _vxeBuildLineRecordsShallow(RenderContext* context);

// Steep rasterizers (mode 1): (context, the set-up's screen vertices, n,
// info); 1, kErrSpanRowGrowth / kErrSpanScratchGrowth when a span-buffer row cannot grow,
// kErrNoPenArrayTable without the operation's table or remap row. They consume the line table
// (advanced one row per row drawn).
int32_t _vxeRasterTexture3SteepCopy(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                    RenderInfo* info);
int32_t _vxeRasterTexture3SteepRemap(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTexture3SteepLight(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                     RenderInfo* info);
int32_t _vxeRasterTexture3SteepLightFog(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                        RenderInfo* info);

// Steep span routines: one run of a row from 12.20 column x, [dest, end),
// u and v from the segment of the line table (record1 = record 1) that the
// run starts in, stepped by forward differences. The 16 forms read 16.16
// positions. Always 1.
#define VXE_STEEP_SPAN_PARAMS                                                          \
  const ConstZLineRecord *record1, uint8_t *dest, uint8_t *end, const uint8_t *texels, \
      int32_t uMask, int32_t vMask, int32_t vShift, int32_t x
int32_t _vxeSpanTexture3SteepCopy(VXE_STEEP_SPAN_PARAMS);
int32_t _vxeSpanTexture3SteepCopy16(VXE_STEEP_SPAN_PARAMS);
int32_t _vxeSpanTexture3SteepRemap(VXE_STEEP_SPAN_PARAMS, const uint8_t* remapRow);
int32_t _vxeSpanTexture3SteepRemap16(VXE_STEEP_SPAN_PARAMS, const uint8_t* remapRow);
int32_t _vxeSpanTexture3SteepLight(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                   int32_t lightStep);
int32_t _vxeSpanTexture3SteepLight16(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                     int32_t lightStep);
int32_t _vxeSpanTexture3SteepLightFog(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                      int32_t lightStep, int32_t fog, int32_t fogStep);
int32_t _vxeSpanTexture3SteepLightFog16(VXE_STEEP_SPAN_PARAMS, const uint8_t* table, int32_t light,
                                        int32_t lightStep, int32_t fog, int32_t fogStep);
#undef VXE_STEEP_SPAN_PARAMS

// Shallow rasterizers (mode 2): a row pass that takes every uncovered pixel
// over into its column's run list (recording and counting it; Light and
// LightFog leave the pixel's shade index in the frame byte), then the column
// pass. 1, kErrSpanRowGrowth / kErrSpanScratchGrowth (span-buffer row), -1 (column list),
// kErrNoPenArrayTable without the operation's table or remap row.
int32_t _vxeRasterTexture3ShallowCopy(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                      RenderInfo* info);
int32_t _vxeRasterTexture3ShallowRemap(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                       RenderInfo* info);
int32_t _vxeRasterTexture3ShallowLight(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                       RenderInfo* info);
int32_t _vxeRasterTexture3ShallowLightFog(RenderContext* context, ScreenVertex* vertices, int32_t n,
                                          RenderInfo* info);

// Column passes: every run of every column firstColumn .. lastColumn drawn
// with the column span routine, the line table advanced one column after
// each column. 1 (also when no run was drawn).
int32_t _vxeDrawColumnsTexture3ShallowCopy(RenderContext* context, RenderInfo* info);
int32_t _vxeDrawColumnsTexture3ShallowRemap(RenderContext* context, RenderInfo* info);
int32_t _vxeDrawColumnsTexture3ShallowLight(RenderContext* context, RenderInfo* info);
int32_t _vxeDrawColumnsTexture3ShallowLightFog(RenderContext* context, RenderInfo* info);

// Column span routines: one run of one column from 12.20 row y0, dest down
// to end (exclusive, pitch bytes a row). Light and LightFog take the frame
// byte as the shade index. Always 1.
#define VXE_COLUMN_SPAN_PARAMS                                                         \
  const ConstZLineRecord *record1, uint8_t *dest, uint8_t *end, const uint8_t *texels, \
      int32_t uMask, int32_t vMask, int32_t vShift, int32_t pitch, int32_t y0
int32_t _vxeSpanColumnTexture3ShallowCopy(VXE_COLUMN_SPAN_PARAMS);
int32_t _vxeSpanColumnTexture3ShallowRemap(VXE_COLUMN_SPAN_PARAMS, const uint8_t* remapRow);
int32_t _vxeSpanColumnTexture3ShallowLight(VXE_COLUMN_SPAN_PARAMS, const uint8_t* table);
int32_t _vxeSpanColumnTexture3ShallowLightFog(VXE_COLUMN_SPAN_PARAMS, const uint8_t* table);
#undef VXE_COLUMN_SPAN_PARAMS

// Appends the pixels of one gap of row `row` (columns first .. end - 1) to
// their column lists, writing each pixel's shade index (fog band x 16 +
// light band, or the light band; light bands clamp at 15) into the frame
// from dest on. 0, or -1 when a column list cannot grow.
int32_t _vxeAddColumnRunsLightFog(ColumnSpanList* first, ColumnSpanList* end, int32_t row,
                                  uint8_t* dest, int32_t light, int32_t lightStep, int32_t fog,
                                  int32_t fogStep);
int32_t _vxeAddColumnRunsLight(ColumnSpanList* first, ColumnSpanList* end, int32_t row,
                               uint8_t* dest, int32_t light, int32_t lightStep);

// The rasterizer of each mode the set-up chooses and each pixel operation:
// [mode - 1][op], op in the order Copy, Remap, Light, LightFog.
using ConstZRasterizer = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);
inline constexpr ConstZRasterizer kConstZRasterizers[3][4] = {
    {_vxeRasterTexture3SteepCopy, _vxeRasterTexture3SteepRemap, _vxeRasterTexture3SteepLight,
     _vxeRasterTexture3SteepLightFog},
    {_vxeRasterTexture3ShallowCopy, _vxeRasterTexture3ShallowRemap, _vxeRasterTexture3ShallowLight,
     _vxeRasterTexture3ShallowLightFog},
    {_vxeRasterTexture3HorizontalCopy, _vxeRasterTexture3HorizontalRemap,
     _vxeRasterTexture3HorizontalLight, _vxeRasterTexture3HorizontalLightFog},
};

}  // namespace vxe
