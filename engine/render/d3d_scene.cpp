// The back end's frame: the scene begin with the frame-start render states,
// one execute per polygon, and the scene end.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/numeric.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/draw/clip.h"
#include "engine/draw/draw_entry_pattern.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/gather.h"
#include "engine/draw/lighting.h"
#include "engine/draw/palette.h"
#include "engine/draw/render_context.h"
#include "engine/draw/render_method.h"
#include "engine/draw/shade_tables.h"
#include "engine/render/d3d_backend.h"
#include "engine/render/display.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/simple_sprite.h"

namespace vxe {
namespace {

using platform::kDisplayOk;

// An instruction's header and the shape of its entries: the engine's
// templates of the instructions it writes.
struct InstructionTemplate {
  uint8_t opcode;
  uint8_t size;
  uint16_t count;
};
constexpr InstructionTemplate kLightStateTemplate{platform::kOpStateLight, 8, 1};
constexpr InstructionTemplate kProcessVerticesTemplate{platform::kOpProcessVertices, 16, 1};
constexpr InstructionTemplate kRenderStatesTemplate{platform::kOpStateRender, 8, 4};
constexpr InstructionTemplate kTriangleTemplate{platform::kOpTriangle, 8, 0};
constexpr InstructionTemplate kPointTemplate{platform::kOpPoint, 4, 1};
constexpr InstructionTemplate kExitTemplate{platform::kOpExit, 0, 0};

constexpr uint32_t kFrameStartStates = 6;
constexpr uint32_t kFrameStartBytes =
    platform::kInstructionHeaderSize + 8 * kFrameStartStates + platform::kInstructionHeaderSize;
static_assert(kFrameStartBytes == 56);

// Indices in the buffer are 16-bit.
constexpr uint64_t kMaxVertices = 0xFFFF;

// Little-endian writes into the locked buffer, refused past its end.
struct Writer {
  uint8_t* base;
  uint32_t size;
  uint32_t at = 0;
  bool ok = true;

  void Bytes(uint32_t value, int n) {
    if (!ok || size - at < static_cast<uint32_t>(n) || at > size) {
      ok = false;
      return;
    }
    for (int i = 0; i < n; ++i) base[at++] = static_cast<uint8_t>(value >> (8 * i));
  }
  void U8(uint32_t v) { Bytes(v, 1); }
  void U16(uint32_t v) { Bytes(v, 2); }
  void U32(uint32_t v) { Bytes(v, 4); }
  void F32(float v) { Bytes(FloatBits(v), 4); }
  void Header(const InstructionTemplate& t, uint16_t count) {
    U8(t.opcode);
    U8(t.size);
    U16(count);
  }
  void Header(const InstructionTemplate& t) { Header(t, t.count); }
  void State(uint32_t state, uint32_t value) {
    U32(state);
    U32(value);
  }
};

// A buffer that cannot be locked or unlocked is given up; the next need
// makes a new one.
void DropExecuteBuffer(D3DBackEnd* b) {
  if (b->executeBuffer != nullptr) b->executeBuffer->Release();
  b->executeBuffer = nullptr;
  b->executeBufferSize = 0;
}

D3DBackEnd* BackEndOf(const RenderContext* context) {
  return context != nullptr ? context->d3d : nullptr;
}

// Makes the execute buffer hold at least `room` bytes: a smaller one is
// released and one of exactly that size made. False (size 0, no buffer) when
// that fails.
bool EnsureExecuteBuffer(D3DBackEnd* b, uint32_t room) {
  if (b->executeBuffer != nullptr && b->executeBufferSize >= room) return true;
  DropExecuteBuffer(b);
  if (b->device == nullptr || b->device->CreateExecuteBuffer(room, &b->executeBuffer) != kDisplayOk)
    return false;
  b->executeBufferSize = room;
  return true;
}

uint32_t ColourByte(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }
uint32_t Argb(uint32_t a, int32_t r, int32_t g, int32_t bl) {
  return (a << 24) | (ColourByte(r) << 16) | (ColourByte(g) << 8) | ColourByte(bl);
}

// Writes the frame-start states and runs them. False at the first failure.
bool RunFrameStart(D3DBackEnd* b, const RenderContext* context) {
  if (!EnsureExecuteBuffer(b, kFrameStartBytes)) return false;
  uint32_t fogEnable = 0, fogColour = 0;
  if (context->fogMode == 1 || context->fogMode == 2) {
    fogEnable = 1;
    if (const PenArray* pens = context->penArray) {
      fogColour = (uint32_t{pens->fogRed} << 16) | (uint32_t{pens->fogGreen} << 8) | pens->fogBlue;
    }
  }
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (b->executeBuffer->Lock(&data, &size) != kDisplayOk) {
    DropExecuteBuffer(b);
    return false;
  }
  Writer w{data, size};
  w.Header(InstructionTemplate{platform::kOpStateRender, 8, kFrameStartStates});
  w.State(platform::kRenderStateSpecularEnable, 0);
  w.State(platform::kRenderStatePerspective, 1);
  w.State(platform::kRenderStateZEnable, 0);
  w.State(platform::kRenderStateZWriteEnable, 0);
  w.State(platform::kRenderStateFogEnable, fogEnable);
  w.State(platform::kRenderStateFogColour, fogColour);
  w.Header(kExitTemplate);
  if (b->executeBuffer->Unlock() != kDisplayOk) {
    DropExecuteBuffer(b);
    return false;
  }
  if (!w.ok) return false;
  if (b->executeBuffer->SetExecuteData(platform::ExecuteData3D{0, 0, 0, w.at}) != kDisplayOk)
    return false;
  return b->device->Execute(b->executeBuffer, b->viewport, platform::kExecuteUnclipped) ==
         kDisplayOk;
}

// ------------------------------------------------------------ submission

enum class Shading { kFlat, kGouraudFace, kGouraudVertex };

struct Decoded {
  bool fog;
  bool textured;
  bool colourKey;
  bool points;
  bool largeDots;
  uint32_t fillMode;
  Shading shading;
  float light;  // L
};

// False for a light source the back end does not know.
bool Decode(const RenderContext* context, const RenderInfo* info, uint32_t method, Decoded* d) {
  d->fog =
      context->activeRegionTable != nullptr && context->activeRegionTable == DrawTableRegionFog;
  const uint32_t fill = RenderMethodFill(method);
  d->points = fill == kFillPoints;
  d->textured = !d->points && (method & 0xFF00u) != 0;
  d->largeDots = d->points && (method & 0x100u) != 0;
  d->colourKey = RenderMethodColorKeyed(method);
  d->fillMode = d->points                ? platform::kFillModePoint
                : fill == kFillWireframe ? platform::kFillModeWireframe
                                         : platform::kFillModeSolid;
  const uint32_t shade = method & 0x60u;
  d->shading = shade == 0x60u   ? Shading::kGouraudVertex
               : shade == 0x40u ? Shading::kGouraudFace
                                : Shading::kFlat;
  float light;
  switch (RenderMethodLight(method)) {
    case kLightZeroIntensity: light = 0.0f; break;
    case kLightFull: light = 1.0f; break;
    case kLightConstant: light = info->brightness; break;
    case kLightAmbient: light = context->ambient; break;
    case kLightScaledAmbient: light = info->scaledAmbient * context->ambient; break;
    default: return false;
  }
  if (light > 1.0f) light = 1.0f;
  d->light = light;
  return true;
}

// A region polygon without u, v pairs takes them from its texture plane.
void PlaneUV(RenderContext* context, const IndexedPolygon* polygon, const RenderInfo* info) {
  if (polygon->vertices == nullptr) return;
  for (int32_t k = 0; k < polygon->vertexCount; ++k) {
    const Vector3& w = polygon->vertices[polygon->indices[k]];
    const float p[3] = {w.x, w.y, w.z};
    ClipVertex& c = context->clipVertices[k];
    _vxeD3DPlaneUV(info->uvOrigin, info->uAxis, info->vAxis, p, &c.u, &c.v);
  }
}

// The headlight of a per-vertex-normal textured polygon needs each clipped
// vertex's normal, but no clipper carries u, v and normals at once. The lit
// input is clipped twice, once carrying the normals and once u and v; both
// give the same vertices, and the normals of the first go into the second.
int32_t ClipLitUVWithNormals(RenderContext* context, int32_t n, bool fog, ClipVertex** out,
                             const uint8_t** fogSlice, const uint8_t** row) {
  auto clipUV = [&]() {
    return fog ? _vxeClipPolyLitFogUV(context, n, out, fogSlice, row)
               : _vxeClipPolyLitUV(context, n, out, row);
  };
  if (n < 3) return clipUV();
  const int32_t reserved = _vxeReserveClipVertices(context, n);
  if (reserved < 0) return reserved;
  std::memcpy(context->litVertices, context->clipVertices, sizeof(ClipVertex) * n);
  ClipVertex* withNormals = nullptr;
  const int32_t first = fog ? _vxeClipPolyLitFogNormal(context, n, &withNormals, fogSlice, row)
                            : _vxeClipPolyLitNormal(context, n, &withNormals, row);
  if (first <= 0) {
    *out = withNormals;
    return first;
  }
  if (withNormals == context->clipVertices)
    std::swap(context->clipVertices, context->clipVerticesB);
  std::memcpy(context->clipVertices, context->litVertices, sizeof(ClipVertex) * n);
  for (int32_t k = 0; k < first; ++k) {
    context->litVertices[k].nx = withNormals[k].nx;
    context->litVertices[k].ny = withNormals[k].ny;
    context->litVertices[k].nz = withNormals[k].nz;
  }
  const int32_t count = clipUV();
  if (count <= 0) return count;
  for (int32_t k = 0; k < std::min(first, count); ++k) {
    (*out)[k].nx = context->litVertices[k].nx;
    (*out)[k].ny = context->litVertices[k].ny;
    (*out)[k].nz = context->litVertices[k].nz;
  }
  return count;
}

// Lights, gathers and clips the polygon as the software entries do. The
// count of the clipped polygon in *out (0 when nothing is left), or a
// negative code. *polygonFog: the flat fog value; vertices carry their own
// fog in fogged Gouraud polygons.
int32_t Prepare(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info,
                const Decoded& d, ClipVertex** out, float* polygonFog) {
  const bool region = polygon != nullptr;
  const float* uvs = d.textured ? info->uvs : nullptr;
  if (region) {
    if (context->viewVertices == nullptr ||
        !_vxePolygonIndicesBelow(polygon, context->viewVertexCapacity))
      return kErrGeneral;
    n = polygon->vertexCount;
  } else if (n > context->clipCapacity) {
    return kErrGeneral;
  }
  *polygonFog = 0.0f;

  if (d.shading == Shading::kFlat) {
    int32_t prepared = 1;
    if (region) {
      prepared = uvs != nullptr
                     ? _vxeGatherPolyVerticesUV(context, context->viewVertices, polygon, uvs)
                     : _vxeGatherPolyVertices(context, context->viewVertices, polygon);
      if (prepared >= 0 && d.textured && uvs == nullptr) PlaneUV(context, polygon, info);
    } else if (d.textured) {
      prepared = _vxeGatherPolyUV(context, n);
    }
    if (prepared < 0) return prepared;
    const int32_t count =
        d.textured ? _vxeClipPolyUV(context, n, out) : _vxeClipPoly(context, n, out);
    if (count > 0 && d.fog) *polygonFog = _vxePolygonFogLevel(context, count, *out);
    return count;
  }

  const bool smooth = d.shading == Shading::kGouraudVertex;
  int32_t lit;
  if (region) {
    if (polygon->vertices == nullptr) return kErrGeneral;
    const Vector3* view = context->viewVertices;
    const Vector3* world = polygon->vertices;
    if (uvs != nullptr) {
      lit = smooth ? _vxeLightPolyVerticesSmoothUV(context, view, world, polygon, uvs, d.light)
                   : _vxeLightPolyVerticesUV(context, view, world, polygon, uvs, d.light);
    } else {
      lit = smooth ? _vxeLightPolyVerticesSmooth(context, view, world, polygon, d.light)
                   : _vxeLightPolyVertices(context, view, world, polygon, d.light);
      if (lit >= 0 && d.textured) PlaneUV(context, polygon, info);
    }
  } else if (d.textured) {
    lit = smooth ? _vxeLightGatheredVerticesSmoothUV(context, n, d.light)
                 : _vxeLightGatheredVerticesUV(context, n, context->faceNormal, d.light);
  } else {
    lit = smooth ? _vxeLightGatheredVerticesSmooth(context, n, d.light)
                 : _vxeLightGatheredVertices(context, n, context->faceNormal, d.light);
  }
  if (lit < 0) return lit;

  const bool headlight = region && context->headlightIntensity > 0.0f;
  const uint8_t* fogSlice = nullptr;
  const uint8_t* row = nullptr;
  int32_t count;
  if (headlight && smooth) {
    count = d.textured ? ClipLitUVWithNormals(context, n, d.fog, out, &fogSlice, &row)
            : d.fog    ? _vxeClipPolyLitFogNormal(context, n, out, &fogSlice, &row)
                       : _vxeClipPolyLitNormal(context, n, out, &row);
  } else if (d.fog) {
    count = d.textured ? _vxeClipPolyLitFogUV(context, n, out, &fogSlice, &row)
                       : _vxeClipPolyLitFog(context, n, out, &fogSlice, &row);
  } else {
    count = d.textured ? _vxeClipPolyLitUV(context, n, out, &row)
                       : _vxeClipPolyLit(context, n, out, &row);
  }
  if (count <= 0) return count;

  if (d.fog && fogSlice != nullptr && context->table != nullptr) {
    // One fog level serves the whole polygon and the clip wrote no fog into
    // the vertices: each gets that level's value.
    const int64_t level = (fogSlice - context->table) / kShadeTableSize;
    const float fog = static_cast<float>(std::clamp<int64_t>(level, 0, kFogLevels - 1)) / 16.0f;
    for (int32_t k = 0; k < count; ++k) (*out)[k].fog = fog;
  }
  if (headlight) {
    _vxeClipResultToFirstBuffer(context, *out);
    *out = context->clipVertices;
    if (smooth) {
      _vxeHeadlightVerticesSmooth(context, count);
    } else {
      const float normal[3] = {polygon->normal.x, polygon->normal.y, polygon->normal.z};
      _vxeHeadlightVerticesFlat(context, count, normal);
    }
  }
  return count;
}

void MoveToFront(D3DBackEnd* b, D3DTextureNode* node) {
  if (b->front == node) return;
  // Unlink.
  if (node->towardFront != nullptr) node->towardFront->towardBack = node->towardBack;
  if (node->towardBack != nullptr) {
    node->towardBack->towardFront = node->towardFront;
  } else {
    b->back = node->towardFront;
  }
  // Link at the front.
  node->towardFront = nullptr;
  node->towardBack = b->front;
  if (b->front != nullptr) b->front->towardFront = node;
  b->front = node;
  if (b->back == nullptr) b->back = node;
}

// The texture handle for the polygon's bitmap, made on first use and moved
// to the front; 0 when it cannot be had (the polygon is then untextured).
// The texture is keyed with the render context's key, the one the
// rasterizers leave out: the display's own key (its overlays') may differ.
uint32_t TextureHandleFor(D3DBackEnd* b, const RenderContext* context, BMInfo* bitmap) {
  D3DTextureNode* node = bitmap->textureNode;
  // A node in another back end's list (its world was attached there) is not
  // this device's to use or move.
  if (node == nullptr || node->backEnd != b) return 0;
  if (node->handle == 0) {
    if (_vxeCreateBMInfoTexture(b, bitmap) != 0 || bitmap->textureNode == nullptr) return 0;
    node = bitmap->textureNode;
    if (node->handle == 0) return 0;
  }
  if (node->surface != nullptr) {
    const uint32_t key = _vxeDDrawKeyValue(b->display, context->colourKey);
    uint32_t low = 0, high = 0;
    if ((node->surface->GetColourKey(&low, &high) != kDisplayOk || low != key || high != key) &&
        node->surface->SetColourKey(key, key) != kDisplayOk)
      return 0;
  }
  MoveToFront(b, node);
  return node->handle;
}

struct VertexColour {
  uint32_t colour;
  uint32_t specular;
};

int32_t Trunc(float x) { return TruncToInt32(x); }

// The specular alpha of a fog band: what is left of the colour after fog
// level `band` of the fog table, which moves a colour band / 15 of the way
// toward the fog colour (band 15: the fog colour itself).
uint32_t FogAlpha(int32_t band) { return ColourByte(255 - Trunc(255.0f * band / 15.0f)); }

// Colour of a flat polygon or point (light L), by colour model, with the
// fog left in the specular alpha (255: none). The mono model's intensity
// holds the light alone, so that both models fog toward the fog colour as
// the rasterizers' fog tables do rather than toward black.
VertexColour FlatColour(const D3DBackEnd* b, const float c[3], float light, uint32_t fogAlpha) {
  if (b->rgbModel) {
    return {Argb(255, Trunc(c[0] * light), Trunc(c[1] * light), Trunc(c[2] * light)),
            fogAlpha << 24};
  }
  const int32_t i = Trunc(255.0f * light);
  return {Argb(255, i, i, i), fogAlpha << 24};
}

// Specular alpha of the fog at depth z: 255 before the fog start, 0 from
// the fog distance on.
uint32_t DepthFog(const RenderContext* context, float z) {
  const float t = z - context->fogStart;
  if (!(t > 0.0f)) return 255;
  if (t >= context->fogDistance) return 0;
  return ColourByte(255 - Trunc(255.0f * context->fogScale * t));
}

void WriteVertex(Writer& w, float sx, float sy, float rhw, VertexColour colour, float tu,
                 float tv) {
  w.F32(sx);
  w.F32(sy);
  w.F32(0.5f);
  w.F32(rhw);
  w.U32(colour.colour);
  w.U32(colour.specular);
  w.F32(tu);
  w.F32(tv);
}

float ClampTo(float v, float high) {
  if (!(v > 0.0f)) return 0.0f;
  return v > high ? high : v;
}

}  // namespace

void _vxeD3DPlaneUV(const float origin[3], const float uAxis[3], const float vAxis[3],
                    const float p[3], float* u, float* v) {
  // p - origin = s U + t V + k N with N = U x V: crossing with V (or U) and
  // taking the part along N leaves s (or t) times N . N.
  const double U[3] = {uAxis[0], uAxis[1], uAxis[2]};
  const double V[3] = {vAxis[0], vAxis[1], vAxis[2]};
  const double d[3] = {double{p[0]} - origin[0], double{p[1]} - origin[1],
                       double{p[2]} - origin[2]};
  auto cross = [](const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  double n[3], dv[3], ud[3];
  cross(U, V, n);
  cross(d, V, dv);
  cross(U, d, ud);
  const double nn = dot(n, n);
  if (!(nn > 0.0) || !std::isfinite(nn)) {
    *u = 0.0f;
    *v = 0.0f;
    return;
  }
  *u = static_cast<float>(dot(dv, n) / nn);
  *v = static_cast<float>(dot(ud, n) / nn);
}

int32_t _vxeD3DBeginScene(RenderContext* context, Camera*) {
  D3DBackEnd* b = BackEndOf(context);
  if (b == nullptr || b->device == nullptr || b->viewport == nullptr) return kErrGeneral;
  if (context->clearColour != b->backgroundIndex) {
    if (int32_t r = _vxeD3DSetBackground(b, context->clearColour)) return r;
  }
  if (b->device->BeginScene() != kDisplayOk) return kErrGeneral;
  const platform::Rect whole{0, 0, b->width, b->height};
  // A scene that was begun is always ended, so that the next frame can begin.
  if (b->viewport->Clear(whole, platform::kClearTarget) != kDisplayOk ||
      !RunFrameStart(b, context)) {
    b->device->EndScene();
    return kErrGeneral;
  }
  return 0;
}

int32_t _vxeD3DEndScene(RenderContext* context) {
  D3DBackEnd* b = BackEndOf(context);
  if (b == nullptr || b->device == nullptr) return kErrGeneral;
  return b->device->EndScene() == kDisplayOk ? 0 : kErrGeneral;
}

int32_t _vxeD3DSubmitPolygon(RenderContext* context, IndexedPolygon* polygon, int32_t vertexCount,
                             RenderInfo* info, uint32_t method) {
  D3DBackEnd* b = BackEndOf(context);
  if (b == nullptr || b->device == nullptr || info == nullptr || b->display == nullptr) return -1;
  Decoded d{};
  if (!Decode(context, info, method, &d)) return -1;

  // The vertices to send.
  ClipVertex* vertices = nullptr;
  int32_t n;
  float polygonFog = 0.0f;
  if (d.points) {
    if (vertexCount <= 0) return 0;
    if (vertexCount > context->clipCapacity || context->clipVertices == nullptr) return -1;
    vertices = context->clipVertices;
    n = vertexCount;
  } else {
    n = Prepare(context, polygon, vertexCount, info, d, &vertices, &polygonFog);
    if (n < 0) return -1;
    if (n == 0) return 0;
  }

  // The texture.
  uint32_t textureHandle = 0;
  float invU = 0.0f, invV = 0.0f;
  if (d.textured) {
    BMInfo* bitmap = TextureBitmapOf(info->texture);
    if (bitmap == nullptr) return -1;
    textureHandle = TextureHandleFor(b, context, bitmap);
    if (textureHandle != 0 && bitmap->width > 0 && bitmap->height > 0) {
      invU = 1.0f / static_cast<float>(bitmap->width);
      invV = 1.0f / static_cast<float>(bitmap->height);
    } else {
      textureHandle = 0;
    }
  }
  const bool textured = textureHandle != 0;

  // Room in the execute buffer.
  const uint64_t count = static_cast<uint64_t>(n);
  const uint64_t sent = d.largeDots ? 4 * count : count;
  if (sent > kMaxVertices) return -1;
  const uint64_t room = d.largeDots ? 128 * count + 80
                        : d.points  ? 32 * count + 80
                                    : 40 * count + 64;
  if (!EnsureExecuteBuffer(b, static_cast<uint32_t>(room))) return -1;

  // The material and the colour factors.
  platform::MaterialDesc3D material{};
  material.rampSize = 16;
  float c[3] = {255.0f, 255.0f, 255.0f};
  const PaletteEntry& pen = b->display->entries[info->pen & 0xFF];
  if (textured) {
    material.diffuse = platform::Colour3D{1.0f, 1.0f, 1.0f, 1.0f};
    material.textureHandle = textureHandle;
  } else if (b->rgbModel) {
    material.diffuse = platform::Colour3D{1.0f, 1.0f, 1.0f, 1.0f};
    c[0] = pen.red;
    c[1] = pen.green;
    c[2] = pen.blue;
  } else {
    material.diffuse =
        platform::Colour3D{pen.red / 255.0f, pen.green / 255.0f, pen.blue / 255.0f, 1.0f};
  }
  if (b->polygonMaterial == nullptr || b->polygonMaterial->SetMaterial(material) != kDisplayOk)
    return -1;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (b->executeBuffer->Lock(&data, &size) != kDisplayOk) {
    DropExecuteBuffer(b);
    return -1;
  }
  Writer w{data, size};

  // The vertices.
  const bool gouraud = d.shading != Shading::kFlat && !d.points;
  // Fog as the rasterizers apply it: a flat polygon takes the one fog band
  // of its mean depth, a Gouraud one the band of each vertex's fog value
  // (or of the single level its clip found), points their own depth's fog.
  const uint32_t flatFog = d.fog ? FogAlpha(drawentry::FogBandOf(polygonFog)) : 255u;
  for (int32_t k = 0; k < n; ++k) {
    const ClipVertex& v = vertices[k];
    const float rhw = v.z != 0.0f ? 1.0f / v.z : 0.0f;
    const float sx = ClampTo((v.x * rhw + 1.0f) * b->halfWidthF, b->widthF);
    const float sy = ClampTo((1.0f - v.y * rhw) * b->halfHeightF, b->heightF);
    VertexColour colour;
    if (d.points) {
      colour = FlatColour(b, c, d.light, d.fog ? DepthFog(context, v.z) : 255u);
    } else if (gouraud) {
      colour = FlatColour(b, c, v.light, d.fog ? FogAlpha(drawentry::BandOf(v.fog)) : 255u);
    } else {
      colour = FlatColour(b, c, d.light, flatFog);
    }
    if (d.largeDots) {
      const float right = std::min(sx + 1.0f, b->widthF);
      const float below = std::min(sy + 1.0f, b->heightF);
      WriteVertex(w, sx, sy, rhw, colour, 0.0f, 0.0f);
      WriteVertex(w, right, sy, rhw, colour, 0.0f, 0.0f);
      WriteVertex(w, sx, below, rhw, colour, 0.0f, 0.0f);
      WriteVertex(w, right, below, rhw, colour, 0.0f, 0.0f);
    } else {
      WriteVertex(w, sx, sy, rhw, colour, textured ? v.u * invU : 0.0f,
                  textured ? v.v * invV : 0.0f);
    }
  }

  // The instructions.
  const uint32_t instructionStart = w.at;
  w.Header(kLightStateTemplate);
  w.State(platform::kLightStateMaterial, b->polygonHandle);
  w.Header(kProcessVerticesTemplate);
  w.U32(platform::kProcessVerticesCopy);
  w.U16(0);
  w.U16(0);
  w.U32(static_cast<uint32_t>(sent));
  w.U32(0);
  w.Header(kRenderStatesTemplate);
  w.State(platform::kRenderStateFillMode, d.fillMode);
  w.State(platform::kRenderStateShadeMode, gouraud ? 2u : 1u);
  w.State(platform::kRenderStateTextureHandle, textureHandle);
  w.State(platform::kRenderStateBlendEnable, d.colourKey ? 1u : 0u);
  if (d.points) {
    w.Header(kPointTemplate);
    w.U16(static_cast<uint32_t>(sent));
    w.U16(0);
  } else {
    // Triangle data starts on an 8-byte boundary.
    if (w.at % 8 == 0) w.Header(kTriangleTemplate, 0);
    w.Header(kTriangleTemplate, static_cast<uint16_t>(n - 2));
    for (int32_t t = 0; t < n - 2; ++t) {
      uint32_t flags;
      if (t == 0) {
        flags = n == 3 ? 0x700u : n <= 33 ? static_cast<uint32_t>(n - 3) | 0x300u : 0x31Eu;
      } else if (t == n - 3) {
        flags = 0x61Fu;
      } else {
        flags = 0x21Fu;
      }
      w.U16(0);
      w.U16(static_cast<uint32_t>(t + 1));
      w.U16(static_cast<uint32_t>(t + 2));
      w.U16(flags);
    }
  }
  w.Header(kExitTemplate);

  // Run it.
  if (b->executeBuffer->Unlock() != kDisplayOk) {
    DropExecuteBuffer(b);
    return -1;
  }
  if (!w.ok) return -1;
  const platform::ExecuteData3D exec{0, static_cast<uint32_t>(sent), instructionStart,
                                     w.at - instructionStart};
  if (b->executeBuffer->SetExecuteData(exec) != kDisplayOk) return -1;
  if (b->device->Execute(b->executeBuffer, b->viewport, platform::kExecuteUnclipped) != kDisplayOk)
    return -1;
  return 1;
}

}  // namespace vxe
