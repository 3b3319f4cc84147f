/*
 * Implements the headless 3D layer: one process-wide state holds the offered devices, injected
 * faults, call counts, material and texture handles and a record of every execute, and all the
 * objects read and update it. A system makes devices on 3D-capable surfaces, plus viewports and
 * materials; a device joins one viewport, and materials and textures get numeric handles that
 * execute streams and viewports refer to. Execute parses an unlocked execute buffer's instruction
 * stream between BeginScene and EndScene and keeps per-device render state and draw counts. It
 * then either hands the decoded geometry to an installed drawer or rasterizes it itself into a 1-
 * or 2-byte surface.
 */
#include "platform/d3d_device.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <set>

#include "platform/d3d_device_headless.h"

namespace platform {

namespace headless3d {
namespace {

// One injected fault: the first `skip` matching calls pass, then the next `count` fail with
// `error`.
struct Fault3D {
  Op op;
  int32_t error;
  int32_t count;
  int32_t skip;
};

// Shared by every 3D object. `live` counts objects made through Make and not yet released;
// `nextHandle` numbers materials and textures from one sequence, so a material and a texture get
// different numbers.
struct State3D {
  std::vector<OfferedDevice> devices;
  bool rasterize = true;
  std::vector<Fault3D> faults;
  int32_t calls[static_cast<int>(Op::kCount)] = {};
  std::vector<Execution> executions;
  std::vector<Event> events;
  int32_t live = 0;
  uint32_t nextHandle = 1;
  std::map<uint32_t, Material3D*> materials;
  std::map<uint32_t, Texture3D*> textures;
  Drawer3DFactory drawerFactory = nullptr;
  // Devices not yet destroyed, so a texture can check that the device it remembers still exists
  // before calling into its drawer.
  std::set<const Device3D*> liveDevices;
};

// Default offers: id 1 as a software RGB device and id 2 as a software mono device.
std::vector<OfferedDevice> StandardDevices() {
  return {{DeviceId3D{1}, false, kColourModelRgb}, {DeviceId3D{2}, false, kColourModelMono}};
}

}  // namespace

State3D& S() {
  static State3D* state = [] {
    auto* s = new State3D;
    s->devices = StandardDevices();
    return s;
  }();
  return *state;
}

// Every call is counted, even when it then fails. Example: InjectFault(op, e, 2, 1) lets call 1
// pass (skip 1 to 0), fails calls 2 and 3 (count 2 to 1, then 1 to 0 and erased), and call 4
// passes.
int32_t Fault(Op op) {
  State3D& s = S();
  s.calls[static_cast<int>(op)]++;
  // Only the first entry for `op` is consulted; a later entry for the same op takes effect once
  // the earlier one is erased.
  for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
    if (it->op != op) continue;
    if (it->skip > 0) {
      it->skip--;
      return kDisplayOk;
    }
    int32_t error = it->error;
    // An entry injected with a count of 0 or less still fails once before it is erased.
    if (--it->count <= 0) s.faults.erase(it);
    return error;
  }
  return kDisplayOk;
}

// The live count, handle numbering, handle tables, live devices and drawer factory are left alone,
// so objects still held keep working.
void Reset() {
  State3D& s = S();
  s.devices = StandardDevices();
  s.rasterize = true;
  s.faults.clear();
  std::fill(std::begin(s.calls), std::end(s.calls), 0);
  s.executions.clear();
  s.events.clear();
}

void SetDevices(const std::vector<OfferedDevice>& devices) { S().devices = devices; }
void SetRasterize(bool on) { S().rasterize = on; }

void InjectFault(Op op, int32_t error, int32_t count, int32_t skip) {
  S().faults.push_back(Fault3D{op, error, count, skip});
}
void ClearFaults() { S().faults.clear(); }
int32_t CallCount(Op op) { return S().calls[static_cast<int>(op)]; }
const std::vector<Execution>& Executions() { return S().executions; }
const std::vector<Event>& Events() { return S().events; }
void ClearRecord() {
  S().executions.clear();
  S().events.clear();
}
int32_t LiveObjectCount() { return S().live; }

}  // namespace headless3d

using headless3d::Op;

// Lets the device code reach the private parts of the objects it joins.
struct Headless3DAccess {
  static Drawer3D* DrawerOf(const Device3D* d) { return d->drawer_; }
  template <typename T>
  static T* New() {
    // With nothrow new, running out of memory gives null rather than throwing, and the callers
    // answer kDisplayOutOfMemory.
    return new (std::nothrow) T;
  }
  static Surface* TextureSurface(const Texture3D* t) { return t->surface_; }
  static const MaterialDesc3D& MaterialOf(const Material3D* m) { return m->desc_; }
};

namespace {

headless3d::State3D& S() { return headless3d::S(); }

template <typename T>
T* Make() {
  T* object = Headless3DAccess::New<T>();
  // `live` rises only on success; each Release lowers it again.
  if (object != nullptr) S().live++;
  return object;
}

// Little-endian reads that do not depend on the host's byte order or on the alignment of `p`.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
float ReadF32(const uint8_t* p) { return std::bit_cast<float>(ReadU32(p)); }

// Eight 4-byte fields at offsets 0 to 28: four floats, the colour, the specular value, then the
// two texture coordinates.
TLVertex ReadVertex(const uint8_t* p) {
  TLVertex v;
  v.sx = ReadF32(p);
  v.sy = ReadF32(p + 4);
  v.sz = ReadF32(p + 8);
  v.rhw = ReadF32(p + 12);
  v.colour = ReadU32(p + 16);
  v.specular = ReadU32(p + 20);
  v.tu = ReadF32(p + 24);
  v.tv = ReadF32(p + 28);
  return v;
}

// Maps 0..1 onto 0..255, truncating: 0.5 gives 127. NaN and anything at or below 0 give 0; 1 or
// more gives 255.
uint8_t Component(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<uint8_t>(c * 255.0f);
}

// ------------------------------------------------------------ drawing

// Pixels of the render surface in the surface's own format.
struct Target {
  uint8_t* pixels;
  // `pitch` is bytes per row and `bytes` is bytes per pixel; only 1 and 2 are drawn.
  int32_t width, height, pitch, bytes;
  const PaletteEntry* palette;  // null: the system palette

  uint32_t FromRgb(uint8_t r, uint8_t g, uint8_t b) const {
    if (bytes == 1) return NearestPaletteIndex(palette, r, g, b);
    // Two-byte surfaces take five bits of each channel, red highest: (255, 128, 0) gives 0x7C00 |
    // 0x200 | 0 = 0x7E00.
    return ((r & 0xF8u) << 7) | ((g & 0xF8u) << 2) | (b >> 3);
  }
  void Put(int32_t x, int32_t y, uint32_t value) const {
    // Out-of-surface writes are silently dropped, so callers may pass unclipped coordinates.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = pixels + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes;
    p[0] = static_cast<uint8_t>(value);
    if (bytes == 2) p[1] = static_cast<uint8_t>(value >> 8);
  }
};

// `out` is filled even when this answers false.
bool TargetOf(Surface* surface, Target* out) {
  if (surface == nullptr || surface->pixels() == nullptr) return false;
  *out = Target{surface->pixels(),
                surface->width(),
                surface->height(),
                surface->pitch(),
                surface->bytesPerPixel(),
                surface->palette() != nullptr ? surface->palette()->entries() : nullptr};
  return out->bytes == 1 || out->bytes == 2;
}

// The colour of a vertex as a surface value: RGB devices use the vertex
// colour, mono devices the material's colour at the vertex's intensity.
uint32_t VertexValue(const Target& t, const TLVertex& v, uint32_t colourModel,
                     const MaterialDesc3D& material) {
  if (colourModel == kColourModelMono) {
    // Only the low byte of the vertex colour is used as intensity: 0 gives black, 255 the full
    // diffuse colour.
    const float i = static_cast<float>(v.colour & 0xFF) / 255.0f;
    return t.FromRgb(Component(material.diffuse.r * i), Component(material.diffuse.g * i),
                     Component(material.diffuse.b * i));
  }
  // Red from bits 16-23, green from 8-15, blue from 0-7; the top byte is ignored.
  return t.FromRgb(static_cast<uint8_t>(v.colour >> 16), static_cast<uint8_t>(v.colour >> 8),
                   static_cast<uint8_t>(v.colour));
}

uint32_t Texel(Surface* texture, float u, float v) {
  const int32_t w = texture->width(), h = texture->height();
  int32_t x = static_cast<int32_t>(std::floor(u * static_cast<float>(w)));
  int32_t y = static_cast<int32_t>(std::floor(v * static_cast<float>(h)));
  // Coordinates wrap so textures repeat, negatives included: u = -0.25 on a width of 8 gives x =
  // -2, then ((-2 % 8) + 8) % 8 = 6.
  x = ((x % w) + w) % w;
  y = ((y % h) + h) % h;
  const uint8_t* p = texture->pixels() + static_cast<size_t>(y) * texture->pitch() +
                     static_cast<size_t>(x) * texture->bytesPerPixel();
  // The raw stored value is returned without conversion, so it only makes sense on a target with
  // the same pixel size.
  return texture->bytesPerPixel() == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
}

// Twice the signed area of triangle a, b, p; its sign tells which side of a to b the point p lies
// on.
float Edge(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Fills the pixels whose centres lie inside the triangle: flat in the first
// vertex's colour, or the texels of the interpolated coordinates.
void FillTriangle(const Target& t, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                  uint32_t flatValue, Surface* texture) {
  const float area = Edge(a.sx, a.sy, b.sx, b.sy, c.sx, c.sy);
  // Degenerate triangles, and areas that come out NaN, draw nothing.
  if (!(std::fabs(area) > 0.0f)) return;
  const float minX = std::min({a.sx, b.sx, c.sx}), maxX = std::max({a.sx, b.sx, c.sx});
  const float minY = std::min({a.sy, b.sy, c.sy}), maxY = std::max({a.sy, b.sy, c.sy});
  if (!(minX == minX) || !(maxY == maxY)) return;
  // Bounds are clamped to -1..65536 before the float-to-int casts and then to the surface.
  // Example: x spanning -5 to 3.2 scans x = 0 to 3.
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::max(minX, -1.0f))));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::max(minY, -1.0f))));
  const int32_t x1 = std::min(t.width - 1, static_cast<int32_t>(std::min(maxX, 65536.0f)));
  const int32_t y1 = std::min(t.height - 1, static_cast<int32_t>(std::min(maxY, 65536.0f)));
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // Dividing by the signed area makes all three weights positive inside for either winding, so
      // clockwise and counter-clockwise triangles both fill.
      float wa = Edge(b.sx, b.sy, c.sx, c.sy, px, py) / area;
      float wb = Edge(c.sx, c.sy, a.sx, a.sy, px, py) / area;
      float wc = Edge(a.sx, a.sy, b.sx, b.sy, px, py) / area;
      // A centre lying exactly on an edge has a weight of 0 and is still drawn, so a pixel on an
      // edge shared by two triangles is written twice.
      if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
      uint32_t value = flatValue;
      if (texture != nullptr) {
        // Texture coordinates use the same screen-space weights; rhw plays no part.
        value =
            Texel(texture, wa * a.tu + wb * b.tu + wc * c.tu, wa * a.tv + wb * b.tv + wc * c.tv);
      }
      t.Put(x, y, value);
    }
  }
}

}  // namespace

// ------------------------------------------------------------ system

int32_t System3D::Create(DisplayDevice* display, System3D** out) {
  // A null `out` fails before the fault check, so that call is not counted.
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  // The injected fault is checked before the arguments, so it wins even over a null display.
  if (int32_t e = Fault(Op::kCreateSystem)) return e;
  if (display == nullptr) return kDisplayFailed;
  *out = Make<System3D>();
  return *out != nullptr ? kDisplayOk : kDisplayOutOfMemory;
}

void System3D::Release() {
  S().live--;
  delete this;
}

int32_t System3D::FindDevice(const DeviceSearch3D& search, DeviceFound3D* out) {
  if (out == nullptr) return kDisplayFailed;
  *out = DeviceFound3D{};
  if (int32_t e = Fault(Op::kFindDevice)) return e;
  for (const headless3d::OfferedDevice& d : S().devices) {
    // Each filter applies only when its `by` flag is set; with neither set, the first offered
    // device matches.
    if (search.byColourModel && d.colourModel != search.colourModel) continue;
    if (search.byHardware && d.hardware != search.hardware) continue;
    out->id = d.id;
    DeviceDesc3D desc{1, d.colourModel};
    (d.hardware ? out->hardware : out->software) = desc;
    return kDisplayOk;
  }
  return kDisplayFailed;
}

int32_t System3D::CreateDevice(Surface* surface, DeviceId3D id, Device3D** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreateDevice)) return e;
  if (surface == nullptr) return kDisplayFailed;
  SurfaceDesc desc;
  // The surface must describe itself as usable for 3D.
  if (surface->GetDesc(&desc) != kDisplayOk || !desc.device3D) return kDisplayFailed;
  const headless3d::OfferedDevice* found = nullptr;
  for (const auto& d : S().devices)
    if (d.id.value == id.value) found = &d;
  if (found == nullptr) return kDisplayFailed;
  Device3D* device = Make<Device3D>();
  if (device == nullptr) return kDisplayOutOfMemory;
  // The device is registered before the drawer is made, so the Release on the failure path below
  // unregisters it like any other device.
  S().liveDevices.insert(device);
  if (S().drawerFactory != nullptr) {
    device->drawer_ = S().drawerFactory();
    if (device->drawer_ == nullptr) {
      // `surface_` is still null here, so the destructor releases no surface reference that was
      // never taken.
      device->Release();
      return kDisplayFailed;
    }
  }
  device->system_ = this;
  device->surface_ = surface;
  device->colourModel_ = found->colourModel;
  // The reference is held until the device's destructor releases it.
  surface->AddRef();
  *out = device;
  return kDisplayOk;
}

int32_t System3D::CreateViewport(Viewport3D** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreateViewport)) return e;
  Viewport3D* viewport = Make<Viewport3D>();
  if (viewport == nullptr) return kDisplayOutOfMemory;
  viewport->system_ = this;
  *out = viewport;
  return kDisplayOk;
}

int32_t System3D::CreateMaterial(Material3D** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreateMaterial)) return e;
  Material3D* material = Make<Material3D>();
  if (material == nullptr) return kDisplayOutOfMemory;
  material->system_ = this;
  *out = material;
  return kDisplayOk;
}

// ------------------------------------------------------------ viewport

Viewport3D::~Viewport3D() {
  // Detaches only when the device still points at this viewport; one already replaced by another
  // viewport is left alone.
  if (device_ != nullptr && device_->viewport_ == this) device_->viewport_ = nullptr;
}

void Viewport3D::Release() {
  S().live--;
  delete this;
}

int32_t Viewport3D::SetViewport(const ViewportDesc3D& desc) {
  if (int32_t e = Fault(Op::kSetViewport)) return e;
  // The negated comparison also refuses a NaN depth range.
  if (desc.width <= 0 || desc.height <= 0 || !(desc.maxZ > desc.minZ)) return kDisplayFailed;
  desc_ = desc;
  descSet_ = true;
  return kDisplayOk;
}

int32_t Viewport3D::SetBackground(uint32_t materialHandle) {
  if (int32_t e = Fault(Op::kSetBackground)) return e;
  // 0 clears the background; any other value must be a material handle still alive.
  if (materialHandle != 0 && S().materials.count(materialHandle) == 0) return kDisplayFailed;
  background_ = materialHandle;
  return kDisplayOk;
}

int32_t Viewport3D::Clear(const Rect& rect, uint32_t flags) {
  if (int32_t e = Fault(Op::kClear)) return e;
  if (device_ == nullptr || !descSet_) return kDisplayFailed;
  Surface* surface = device_->surface_;
  if (surface->IsLost()) return kDisplaySurfaceLost;
  // The clear is recorded before deciding whether anything is drawn, so calls that draw nothing
  // still appear in Events.
  S().events.push_back(headless3d::Event{headless3d::EventKind::kClear, rect});
  auto it = S().materials.find(background_);
  Target t;
  // Nothing is drawn without the target flag, without a live background material, or, with no
  // drawer, when rasterizing is off or the surface cannot be drawn on.
  if ((flags & kClearTarget) == 0 || it == S().materials.end() ||
      (Headless3DAccess::DrawerOf(device_) == nullptr &&
       (!S().rasterize || !TargetOf(surface, &t))))
    return kDisplayOk;
  const Colour3D& c = Headless3DAccess::MaterialOf(it->second).diffuse;
  // A drawer receives the material colour as 0..255 components and does the filling itself.
  if (Drawer3D* drawer = Headless3DAccess::DrawerOf(device_)) {
    drawer->Clear(surface, rect, Component(c.r), Component(c.g), Component(c.b));
    return kDisplayOk;
  }
  const uint32_t value = t.FromRgb(Component(c.r), Component(c.g), Component(c.b));
  // The rectangle is clipped to the surface, with right and bottom exclusive; the viewport's own
  // size plays no part.
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, t.width), bottom = std::min(rect.bottom, t.height);
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) t.Put(x, y, value);
  return kDisplayOk;
}

// ------------------------------------------------------------ material

Material3D::~Material3D() {
  // The handle is removed, so viewports and executes that still name it find no material.
  if (handle_ != 0) S().materials.erase(handle_);
}

void Material3D::Release() {
  S().live--;
  delete this;
}

int32_t Material3D::SetMaterial(const MaterialDesc3D& desc) {
  if (int32_t e = Fault(Op::kSetMaterial)) return e;
  desc_ = desc;
  return kDisplayOk;
}

int32_t Material3D::GetHandle(Device3D* device, uint32_t* handle) {
  if (handle == nullptr) return kDisplayFailed;
  *handle = 0;
  if (int32_t e = Fault(Op::kMaterialHandle)) return e;
  // The device is only checked for null; every device gets the same handle.
  if (device == nullptr) return kDisplayFailed;
  if (handle_ == 0) {
    // A handle is assigned once, on the first call, and kept for the material's lifetime.
    handle_ = S().nextHandle++;
    S().materials[handle_] = this;
  }
  *handle = handle_;
  return kDisplayOk;
}

// ------------------------------------------------------------ execute buffer

ExecuteBuffer3D::~ExecuteBuffer3D() { std::free(bytes_); }

void ExecuteBuffer3D::Release() {
  S().live--;
  delete this;
}

int32_t ExecuteBuffer3D::Lock(uint8_t** data, uint32_t* size) {
  if (data == nullptr || size == nullptr) return kDisplayFailed;
  *data = nullptr;
  *size = 0;
  if (int32_t e = Fault(Op::kLockBuffer)) return e;
  // A second Lock without an Unlock answers busy; Execute also refuses a locked buffer.
  if (locked_) return kDisplaySurfaceBusy;
  locked_ = true;
  *data = bytes_;
  *size = size_;
  return kDisplayOk;
}

int32_t ExecuteBuffer3D::Unlock() {
  if (int32_t e = Fault(Op::kUnlockBuffer)) return e;
  if (!locked_) return kDisplayFailed;
  locked_ = false;
  return kDisplayOk;
}

int32_t ExecuteBuffer3D::SetExecuteData(const ExecuteData3D& data) {
  if (int32_t e = Fault(Op::kSetExecuteData)) return e;
  // Computed in 64 bits so that large offsets and counts cannot wrap past the check.
  const uint64_t vertexEnd =
      static_cast<uint64_t>(data.vertexOffset) + uint64_t{kTLVertexSize} * data.vertexCount;
  const uint64_t instructionEnd =
      static_cast<uint64_t>(data.instructionOffset) + data.instructionLength;
  // Example: in a 64-byte buffer, instructions at offset 60 with length 8 end at 68 and are
  // refused.
  if (vertexEnd > size_ || instructionEnd > size_) return kDisplayFailed;
  data_ = data;
  dataSet_ = true;
  return kDisplayOk;
}

// ------------------------------------------------------------ texture

Texture3D::~Texture3D() {
  if (handle_ != 0) S().textures.erase(handle_);
  // A drawer may hold a copy of the texture; the device may already be gone.
  if (device_ != nullptr && S().liveDevices.count(device_) != 0 && device_->drawer_ != nullptr)
    device_->drawer_->ForgetTexture(this);
  if (surface_ != nullptr) surface_->Release();
}

int32_t Texture3D::FromSurface(Surface* surface, Texture3D** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kTextureFromSurface)) return e;
  SurfaceDesc desc;
  if (surface == nullptr || surface->GetDesc(&desc) != kDisplayOk || !desc.device3D)
    return kDisplayFailed;
  Texture3D* texture = Make<Texture3D>();
  if (texture == nullptr) return kDisplayOutOfMemory;
  texture->surface_ = surface;
  surface->AddRef();
  *out = texture;
  return kDisplayOk;
}

void Texture3D::Release() {
  S().live--;
  delete this;
}

int32_t Texture3D::GetHandle(Device3D* device, uint32_t* handle) {
  if (handle == nullptr) return kDisplayFailed;
  *handle = 0;
  if (int32_t e = Fault(Op::kTextureHandle)) return e;
  if (device == nullptr) return kDisplayFailed;
  if (handle_ == 0) {
    handle_ = S().nextHandle++;
    S().textures[handle_] = this;
    // Only the first device asked is remembered; later devices get the same handle and do not
    // replace it.
    device_ = device;
  }
  *handle = handle_;
  return kDisplayOk;
}

// ------------------------------------------------------------ device

namespace {

// The device state that outlives one execute.
struct DeviceState {
  DrawCounts3D counts;
  // Material handle set by the last light-state instruction, 0 for none.
  uint32_t material = 0;
  std::map<uint32_t, uint32_t> render;
  // Render states never set read as 0.
  uint32_t Render(uint32_t state) const {
    auto it = render.find(state);
    return it != render.end() ? it->second : 0;
  }
};
std::map<const Device3D*, DeviceState>& States() {
  // Kept outside Device3D and keyed by device address; the device's destructor erases its entry.
  static auto* states = new std::map<const Device3D*, DeviceState>;
  return *states;
}

// Adds what one execute draws to the device's counts.
void Count(const headless3d::Execution& run, bool textured, DrawCounts3D* counts) {
  // Points count one per vertex drawn, whatever the fill mode.
  for (const headless3d::Points& p : run.points) counts->points += p.count;
  for (const headless3d::Triangle& t : run.triangles) {
    if (run.fillMode == kFillModeWireframe) {
      // Wireframe counts each edge whose flag bit is set, not whole triangles.
      for (uint16_t bit : {kTriangleEdge01, kTriangleEdge12, kTriangleEdge20})
        if ((t.flags & bit) != 0) counts->wireframeEdges++;
      continue;
    }
    // Fill modes other than wireframe and solid add nothing for triangles.
    if (run.fillMode != kFillModeSolid) continue;
    counts->triangles++;
    if (textured) counts->textured++;
    if (textured && run.blendEnable != 0) counts->keyed++;
    // Shade mode 2 is counted as Gouraud.
    if (run.shadeMode == 2) counts->gouraud++;
    bool inFog = false;
    for (uint16_t v : {t.v1, t.v2, t.v3})
      if ((run.vertices[v].specular >> 24) != 255) inFog = true;
    if (run.fogEnable != 0 && inFog) counts->fogged++;
  }
}

}  // namespace

Device3D::~Device3D() {
  // The device leaves the live set before its drawer is deleted, so textures destroyed later do
  // not call into the deleted drawer.
  States().erase(this);
  S().liveDevices.erase(this);
  delete drawer_;
  if (viewport_ != nullptr) viewport_->device_ = nullptr;
  if (surface_ != nullptr) surface_->Release();
}

void Device3D::Release() {
  S().live--;
  delete this;
}

int32_t Device3D::AddViewport(Viewport3D* viewport) {
  if (int32_t e = Fault(Op::kAddViewport)) return e;
  // A viewport attached anywhere, this device included, is refused; a viewport this device
  // replaces is detached and may be added again.
  if (viewport == nullptr || viewport->device_ != nullptr) return kDisplayFailed;
  if (viewport_ != nullptr) viewport_->device_ = nullptr;
  viewport->device_ = this;
  viewport_ = viewport;
  return kDisplayOk;
}

int32_t Device3D::CreateExecuteBuffer(uint32_t size, ExecuteBuffer3D** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreateExecuteBuffer)) return e;
  if (size == 0) return kDisplayFailed;
  // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up: 13
  // bytes allocate 16. The 8-byte base lets the triangle alignment check work on offsets.
  void* bytes = std::aligned_alloc(8, (static_cast<size_t>(size) + 7) & ~size_t{7});
  if (bytes == nullptr) return kDisplayOutOfMemory;
  ExecuteBuffer3D* buffer = Make<ExecuteBuffer3D>();
  if (buffer == nullptr) {
    std::free(bytes);
    return kDisplayOutOfMemory;
  }
  buffer->bytes_ = static_cast<uint8_t*>(bytes);
  buffer->size_ = size;
  // Only the requested bytes are zeroed; the rounding padding is never handed out.
  std::fill(buffer->bytes_, buffer->bytes_ + size, uint8_t{0});
  *out = buffer;
  return kDisplayOk;
}

int32_t Device3D::BeginScene() {
  if (int32_t e = Fault(Op::kBeginScene)) return e;
  // Scenes do not nest.
  if (inScene_) return kDisplayFailed;
  if (drawer_ != nullptr) {
    // When the drawer fails, the scene does not begin.
    if (int32_t e = drawer_->BeginScene(surface_)) return e;
  }
  inScene_ = true;
  S().events.push_back(headless3d::Event{headless3d::EventKind::kBeginScene, {}});
  return kDisplayOk;
}

int32_t Device3D::EndScene() {
  if (int32_t e = Fault(Op::kEndScene)) return e;
  if (!inScene_) return kDisplayFailed;
  // The scene ends even when the drawer then fails, but no event is recorded for it.
  inScene_ = false;
  if (drawer_ != nullptr) {
    if (int32_t e = drawer_->EndScene(surface_)) return e;
  }
  S().events.push_back(headless3d::Event{headless3d::EventKind::kEndScene, {}});
  return kDisplayOk;
}

int32_t Device3D::Execute(ExecuteBuffer3D* buffer, Viewport3D* viewport, uint32_t flags) {
  if (int32_t e = Fault(Op::kExecute)) return e;
  // The fault check comes first, then the arguments, the scene and buffer state, and finally
  // surface loss.
  if (buffer == nullptr || viewport == nullptr || viewport->device_ != this) return kDisplayFailed;
  if (!inScene_ || buffer->locked_ || !buffer->dataSet_) return kDisplayFailed;
  if (surface_->IsLost()) return kDisplaySurfaceLost;

  const ExecuteData3D& data = buffer->data_;
  const uint8_t* bytes = buffer->bytes_;
  headless3d::Execution run{};
  run.data = data;
  run.flags = flags;
  // Instructions change this copy, and it is stored back only after the stream ends in an exit, so
  // a bad stream leaves earlier state and counts untouched.
  DeviceState state = States()[this];  // applied only when the whole stream is good
  std::vector<bool> processed;
  uint64_t at = data.instructionOffset;
  const uint64_t end = at + data.instructionLength;
  bool exited = false;
  while (!exited) {
    // Each instruction header holds an opcode byte, a record size byte and a 16-bit record count.
    // A stream that runs out before an exit instruction fails.
    if (at + kInstructionHeaderSize > end) return kDisplayFailed;
    const uint8_t opcode = bytes[at];
    const uint8_t size = bytes[at + 1];
    const uint16_t count = ReadU16(bytes + at + 2);
    const uint64_t body = at + kInstructionHeaderSize;
    // Exit ends parsing; any bytes after it are ignored.
    if (opcode == kOpExit) {
      exited = true;
      break;
    }
    // All `count` records of `size` bytes must fit before the stream's end.
    if (body + uint64_t{size} * count > end) return kDisplayFailed;
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* p = bytes + body + uint64_t{size} * k;
      switch (opcode) {
        case kOpStateLight:
        case kOpStateRender: {
          // State records are two 32-bit words: the state, then its value.
          if (size != 8) return kDisplayFailed;
          const headless3d::StateValue sv{ReadU32(p), ReadU32(p + 4)};
          if (opcode == kOpStateLight) {
            // Only the material light state is accepted, with 0 or a live material handle.
            if (sv.state != kLightStateMaterial) return kDisplayFailed;
            if (sv.value != 0 && S().materials.count(sv.value) == 0) return kDisplayFailed;
            state.material = sv.value;
            run.lightStates.push_back(sv);
          } else {
            // Any render state is stored; later ones override earlier ones.
            state.render[sv.state] = sv.value;
            run.renderStates.push_back(sv);
          }
          break;
        }
        case kOpProcessVertices: {
          // 16-byte records: flags at 0, source start at 4, destination at 6, count at 8; the last
          // four bytes are not read. Only plain copies are accepted.
          if (size != 16) return kDisplayFailed;
          const uint32_t pvFlags = ReadU32(p);
          const uint32_t start = ReadU16(p + 4), dest = ReadU16(p + 6), n = ReadU32(p + 8);
          if (pvFlags != kProcessVerticesCopy) return kDisplayFailed;
          if (uint64_t{start} + n > data.vertexCount) return kDisplayFailed;
          // The vertex list grows to fit the destination; gaps stay unprocessed and cannot be
          // drawn.
          if (run.vertices.size() < uint64_t{dest} + n) {
            run.vertices.resize(dest + n);
            processed.resize(dest + n, false);
          }
          for (uint32_t i = 0; i < n; ++i) {
            run.vertices[dest + i] =
                ReadVertex(bytes + data.vertexOffset + uint64_t{kTLVertexSize} * (start + i));
            processed[dest + i] = true;
          }
          break;
        }
        case kOpTriangle: {
          if (size != 8) return kDisplayFailed;
          // Checked once per instruction, on its first record, as an offset within the buffer.
          if (k == 0 && body % 8 != 0) return kDisplayFailed;  // triangle data is 8-byte aligned
          const headless3d::Triangle t{ReadU16(p), ReadU16(p + 2), ReadU16(p + 4), ReadU16(p + 6)};
          for (uint16_t v : {t.v1, t.v2, t.v3})
            if (v >= processed.size() || !processed[v]) return kDisplayFailed;
          run.triangles.push_back(t);
          break;
        }
        case kOpPoint: {
          if (size != 4) return kDisplayFailed;
          const headless3d::Points pts{ReadU16(p), ReadU16(p + 2)};
          // A point record names a run of vertices, all of which must already be processed.
          if (uint64_t{pts.first} + pts.count > processed.size()) return kDisplayFailed;
          for (uint32_t i = 0; i < pts.count; ++i)
            if (!processed[pts.first + i]) return kDisplayFailed;
          run.points.push_back(pts);
          break;
        }
        // Unknown opcodes fail the whole execute.
        default: return kDisplayFailed;
      }
    }
    // Triangle instructions with no records are counted separately.
    if (opcode == kOpTriangle && count == 0) run.emptyTriangleInstructions++;
    at = body + uint64_t{size} * count;
  }

  run.materialHandle = state.material;
  auto material = S().materials.find(state.material);
  // The material description is copied only when the handle is still live; otherwise the run keeps
  // a default one.
  if (material != S().materials.end())
    run.material = Headless3DAccess::MaterialOf(material->second);
  run.fillMode = state.Render(kRenderStateFillMode);
  run.shadeMode = state.Render(kRenderStateShadeMode);
  run.textureHandle = state.Render(kRenderStateTextureHandle);
  run.blendEnable = state.Render(kRenderStateBlendEnable);
  run.fogEnable = state.Render(kRenderStateFogEnable);
  Texture3D* texture = nullptr;
  // Handle 0, or one naming no live texture, leaves the run untextured.
  if (auto tex = S().textures.find(run.textureHandle);
      run.textureHandle != 0 && tex != S().textures.end())
    texture = tex->second;
  Count(run, texture != nullptr, &state.counts);
  // The new state is committed here, before drawing.
  States()[this] = state;

  // A device with a drawer returns from this branch, so its run is not added to Executions or
  // Events.
  if (drawer_ != nullptr) {
    Surface* textureSurface =
        texture != nullptr ? Headless3DAccess::TextureSurface(texture) : nullptr;
    const DrawState3D drawState{colourModel_,
                                run.material,
                                run.fillMode,
                                run.shadeMode,
                                run.blendEnable,
                                run.fogEnable,
                                state.Render(kRenderStateFogColour),
                                textureSurface,
                                texture};
    triangles_.clear();
    for (const headless3d::Triangle& t : run.triangles)
      triangles_.push_back(DrawTriangle3D{t.v1, t.v2, t.v3, t.flags});
    points_.clear();
    for (const headless3d::Points& p : run.points)
      points_.push_back(DrawPoints3D{p.count, p.first});
    drawer_->Draw(surface_, drawState, run.vertices.data(), triangles_.data(), triangles_.size(),
                  points_.data(), points_.size(), &States()[this].counts);
    return kDisplayOk;
  }

  Target target;
  // Without a drawer, drawing happens only when rasterizing is on and the surface is 1 or 2 bytes
  // per pixel; the run is recorded either way.
  if (S().rasterize && TargetOf(surface_, &target)) {
    Surface* textureSurface = nullptr;
    if (texture != nullptr) {
      Surface* s = Headless3DAccess::TextureSurface(texture);
      // A texture whose pixel size differs from the target's is ignored and the triangles fill
      // flat.
      if (s != nullptr && s->pixels() != nullptr && s->bytesPerPixel() == target.bytes)
        textureSurface = s;
    }
    for (const headless3d::Points& pts : run.points) {
      for (uint32_t i = 0; i < pts.count; ++i) {
        const TLVertex& v = run.vertices[pts.first + i];
        // Coordinates are range-checked before the casts, and the negated form also skips NaN;
        // each point lands on the pixel its coordinates truncate to.
        if (!(v.sx >= 0.0f && v.sy >= 0.0f && v.sx < 65536.0f && v.sy < 65536.0f)) continue;
        target.Put(static_cast<int32_t>(v.sx), static_cast<int32_t>(v.sy),
                   VertexValue(target, v, colourModel_, run.material));
      }
    }
    // Only solid fill is rasterized here; wireframe triangles are counted but not drawn.
    if (run.fillMode == kFillModeSolid) {
      for (const headless3d::Triangle& t : run.triangles) {
        const TLVertex& a = run.vertices[t.v1];
        // The flat colour comes from the first vertex only.
        FillTriangle(target, a, run.vertices[t.v2], run.vertices[t.v3],
                     VertexValue(target, a, colourModel_, run.material), textureSurface);
      }
    }
  }
  S().executions.push_back(std::move(run));
  S().events.push_back(headless3d::Event{headless3d::EventKind::kExecute, {}});
  return kDisplayOk;
}

// A device that has not yet executed gets an empty entry and zero counts.
const DrawCounts3D& Device3D::counts() const { return States()[this].counts; }
void Device3D::ResetCounts() { States()[this].counts = DrawCounts3D{}; }

// Only devices created after this call get a drawer from the factory.
void SetDrawer3DFactory(Drawer3DFactory factory) { S().drawerFactory = factory; }

}  // namespace platform
