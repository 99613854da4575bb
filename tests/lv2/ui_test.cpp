// The pages as LV2 UIs, hosted as an LV2 host hosts them: the plug-in instantiated through
// lilv, its UI's library found through the bundle's Turtle and loaded, the UI given the
// plug-in instance (instance-access) and a parent window on a private X server, driven by
// idle calls. A drag on a page's slider (a click on its box) must reach the host as a ui:touch grab, writes to
// that control's port and a release, in that order.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/controls.h"
#include "hosting/page_host.h"
#include "hosting/plugin_catalog.h"
#include "lv2/bundle_uris.h"
#include "tests/lv2/bundle_world.h"
#include "tests/support/recording_edit_sink.h"
#include "tests/support/xvfb_display.h"

// Xlib last: its macros (None, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
constexpr double kRate = 48000;
constexpr std::uint32_t kFrames = 256;

// What the UI told its host, in order: "touch P 1", "write P", "touch P 0", "resize".
struct HostRecord {
  std::vector<std::string> calls;
  std::vector<std::uint32_t> writtenPorts;
  std::vector<float> writtenValues;
  int width = 0, height = 0;

  static void Write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                    const void* buffer) {
    auto* self = static_cast<HostRecord*>(controller);
    if (size != sizeof(float) || format != 0) {
      self->calls.push_back("write of another format");
      return;
    }
    self->calls.push_back("write " + std::to_string(port));
    self->writtenPorts.push_back(port);
    self->writtenValues.push_back(*static_cast<const float*>(buffer));
  }
  static void Touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
    static_cast<HostRecord*>(handle)->calls.push_back("touch " + std::to_string(port) + (grabbed ? " 1" : " 0"));
  }
  static int Resize(LV2UI_Feature_Handle handle, int width, int height) {
    auto* self = static_cast<HostRecord*>(handle);
    self->width = width;
    self->height = height;
    return 0;
  }
};

// The host's URID map: one number per URI, from 1.
struct UridMap {
  std::vector<std::string> uris;
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& list = static_cast<UridMap*>(handle)->uris;
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (list[k] == uri) return static_cast<LV2_URID>(k + 1);
    }
    list.emplace_back(uri);
    return static_cast<LV2_URID>(list.size());
  }
};

// One plug-in of the bundle, instantiated, connected and running, as a host keeps it.
class RunningPlugin {
 public:
  RunningPlugin(BundleWorld& world, const LilvPlugin* plugin) : plugin_(plugin) {
    instance_ = lilv_plugin_instantiate(plugin, kRate, nullptr);
    if (!instance_) return;
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    low_.resize(ports), high_.resize(ports), values_.resize(ports);
    lilv_plugin_get_port_ranges_float(plugin, low_.data(), high_.data(), values_.data());
    audio_.assign(ports, std::vector<float>(kFrames, 0.1f));
    const LilvNode* control = world.Uri(LV2_CORE__ControlPort);
    const LilvNode* audio = world.Uri(LV2_CORE__AudioPort);
    for (std::uint32_t p = 0; p < ports; ++p) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      if (lilv_port_is_a(plugin, port, control)) lilv_instance_connect_port(instance_, p, &values_[p]);
      if (lilv_port_is_a(plugin, port, audio)) lilv_instance_connect_port(instance_, p, audio_[p].data());
    }
    lilv_instance_activate(instance_);
    Run();
  }
  ~RunningPlugin() {
    if (!instance_) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
  }
  RunningPlugin(const RunningPlugin&) = delete;
  RunningPlugin& operator=(const RunningPlugin&) = delete;

  bool Ok() const { return instance_ != nullptr; }
  LV2_Handle Handle() const { return lilv_instance_get_handle(instance_); }
  void Run() { lilv_instance_run(instance_, kFrames); }
  // The first control port: the ports before it (audio, events) have no range.
  std::uint32_t FirstControl() const {
    std::uint32_t port = 0;
    while (port < low_.size() && std::isnan(low_[port])) ++port;
    return port;
  }
  float Low(std::uint32_t port) const { return low_[port]; }
  float High(std::uint32_t port) const { return high_[port]; }

 private:
  const LilvPlugin* plugin_;
  LilvInstance* instance_ = nullptr;
  std::vector<float> low_, high_, values_;
  std::vector<std::vector<float>> audio_;
};

// The UI library the Turtle names, loaded.
class UiLibrary {
 public:
  explicit UiLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~UiLibrary() {
    if (handle_) dlclose(handle_);
  }
  UiLibrary(const UiLibrary&) = delete;
  UiLibrary& operator=(const UiLibrary&) = delete;

  const LV2UI_Descriptor* Find(const std::string& uri) const {
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(handle_ ? dlsym(handle_, "lv2ui_descriptor") : nullptr);
    if (!entry) return nullptr;
    for (std::uint32_t k = 0; const LV2UI_Descriptor* descriptor = entry(k); ++k) {
      if (uri == descriptor->URI) return descriptor;
    }
    return nullptr;
  }

 private:
  void* handle_;
};

// What a user does to change a value on the page (whole pixels at scale 1): drag its
// first slider from the thumb's centre a third of the slider's length towards its middle,
// or, on a page without sliders, click its first check box (from and to the same point).
// `index` is the parameter the same gesture edits on a page of the plug-in's own,
// opened here as `vantrel edit` opens it, its controls at their ports' defaults.
struct UserEdit {
  int fromX = 0, fromY = 0, toX = 0, toY = 0;
  bool found = false;
  DWORD index = 0;
};

UserEdit FindUserEdit(const std::string& libraryPath) {
  LoadedPlugin plugin(FindPlugin(libraryPath));
  // As the bridge's first run leaves it: every control at its port's default.
  const auto& published = plugin.params->Published();
  for (DWORD k = 0; k < published.size(); ++k) plugin.params->Params()->SetParam(k, published[k].info.neutral);
  auto sink = ComPtr<RecordingEditSink>::Adopt(new RecordingEditSink());
  ComPtr<IParamEditNotifyHost> editHost = plugin.filter.As<IParamEditNotifyHost>(IID_IParamEditNotifyHost);
  if (!editHost) return {};
  editHost->SetEditNotify(sink.Get());
  UserEdit edit;
  {
    PageHost page(plugin);
    // The page shows the plug-in's values from its first refresh tick on.
    page.Dialog().FireTimer(0);
    const auto centre = [](double at, double length) { return static_cast<int>(at + length / 2); };
    for (const auto& control : page.Dialog().Controls()) {
      if (!control->Visible() || !control->Enabled()) continue;
      const forms::PixelRect& box = control->Rect();
      if (const auto* slider = dynamic_cast<const forms::ParamSlider*>(control.get())) {
        const forms::PixelRect thumb = slider->ThumbRect();
        edit.found = true;
        edit.fromX = edit.toX = centre(thumb.x, thumb.width);
        edit.fromY = edit.toY = centre(thumb.y, thumb.height);
        if (slider->Vertical()) {
          edit.toY += static_cast<int>((edit.fromY < box.y + box.height / 2 ? 1 : -1) * box.height / 3);
        } else {
          edit.toX += static_cast<int>((edit.fromX < box.x + box.width / 2 ? 1 : -1) * box.width / 3);
        }
        break;
      }
      if (!edit.found && dynamic_cast<const forms::CheckBox*>(control.get())) {
        edit.found = true;
        edit.fromX = edit.toX = centre(box.x, box.width);
        edit.fromY = edit.toY = centre(box.y, box.height);
      }
    }
    forms::Dialog& dialog = page.Dialog();
    dialog.MouseDown(edit.fromX, edit.fromY);
    dialog.MouseMove(edit.toX, edit.toY);
    dialog.MouseUp(edit.toX, edit.toY);
  }
  editHost->SetEditNotify(nullptr);
  for (const EditCall& call : sink->calls) edit.index = call.index;
  if (sink->Count(EditCall::kChanged) == 0) edit.found = false;
  return edit;
}

class PageUiTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(xvfb_.Running()) << xvfb_.Error();
    setenv("DISPLAY", xvfb_.Name().c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    ASSERT_TRUE(display_);
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(display_, parent_);
    XSync(display_, False);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    unsetenv("DISPLAY");
  }

  std::string Library() const { return LibraryName(GetParam()); }

  // The UI the plug-in's Turtle names: its descriptor in the library the Turtle names.
  const LV2UI_Descriptor* UiDescriptor(const LilvPlugin* plugin) {
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    std::string binary;
    LILV_FOREACH(uis, i, uis) {
      const LilvUI* ui = lilv_uis_get(uis, i);
      if (lilv_node_as_uri(lilv_ui_get_uri(ui)) != UiUri(Library())) continue;
      char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
      binary = path;
      lilv_free(path);
    }
    lilv_uis_free(uis);
    if (binary.empty()) return nullptr;
    library_ = std::make_unique<UiLibrary>(binary);
    return library_->Find(UiUri(Library()));
  }

  // Features as a host that embeds, resizes, records touches and maps URIs offers them.
  std::vector<const LV2_Feature*> Features(LV2_Handle instance, float scale) {
    map_ = {&uridMap_, &UridMap::Map};
    touch_ = {&record_, &HostRecord::Touch};
    resize_ = {&record_, &HostRecord::Resize};
    scale_ = scale;
    options_[0] = {LV2_OPTIONS_INSTANCE, 0, UridMap::Map(&uridMap_, LV2_UI__scaleFactor), sizeof(float),
                   UridMap::Map(&uridMap_, "http://lv2plug.in/ns/ext/atom#Float"), &scale_};
    options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    features_ = {{LV2_INSTANCE_ACCESS_URI, instance},
                 {LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent_))},
                 {LV2_UI__touch, &touch_},
                 {LV2_UI__resize, &resize_},
                 {LV2_UI__idleInterface, nullptr},
                 {LV2_URID__map, &map_},
                 {LV2_OPTIONS__options, options_}};
    std::vector<const LV2_Feature*> list;
    for (const LV2_Feature& feature : features_) list.push_back(&feature);
    list.push_back(nullptr);
    return list;
  }

  // Sends one pointer event to `window` as the server would deliver it, and waits until
  // the server has passed it on.
  void SendPointer(::Window window, int type, double x, double y, unsigned state) {
    XEvent event{};
    if (type == MotionNotify) {
      event.xmotion = {MotionNotify, 0, True, display_, window, DefaultRootWindow(display_), None, CurrentTime,
                       static_cast<int>(x + 0.5), static_cast<int>(y + 0.5), 0, 0, state, NotifyNormal, True};
      XSendEvent(display_, window, False, PointerMotionMask, &event);
    } else {
      event.xbutton = {type, 0, True, display_, window, DefaultRootWindow(display_), None, CurrentTime,
                       static_cast<int>(x + 0.5), static_cast<int>(y + 0.5), 0, 0, state, Button1, True};
      XSendEvent(display_, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync(display_, False);
  }

  XvfbDisplay xvfb_;
  Display* display_ = nullptr;
  ::Window parent_ = 0;
  BundleWorld world_;
  HostRecord record_;
  UridMap uridMap_;
  LV2_URID_Map map_{};
  LV2UI_Touch touch_{};
  LV2UI_Resize resize_{};
  float scale_ = 1;
  LV2_Options_Option options_[2]{};
  std::vector<LV2_Feature> features_;
  std::unique_ptr<UiLibrary> library_;
};

// Idle calls until `done`, at most a generous count; each call is what a host's UI timer
// does, and the plug-in runs between them as it would on the audio thread.
template <class Done>
int IdleUntil(const LV2UI_Idle_Interface* idle, LV2UI_Handle ui, RunningPlugin& plugin, Done done) {
  int result = 0;
  for (int k = 0; k < 2000 && !done(); ++k) {
    result = idle->idle(ui);
    plugin.Run();
    if (result != 0) break;
  }
  return result;
}

TEST_P(PageUiTest, TurtleOffersThePageAsAnX11UiThatRequiresInstanceAccess) {
  for (const bool mono : {false, true}) {
    const LilvPlugin* plugin = world_.Plugin(PluginUri(Library(), mono));
    if (!plugin) continue;
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u) << PluginUri(Library(), mono);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_EQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), UiUri(Library()));
    EXPECT_TRUE(lilv_ui_is_a(ui, world_.Uri(LV2_UI__X11UI)));
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    EXPECT_EQ(std::string(binary), std::string(VT_LV2_BUNDLE "/") + kBridgeLibrary);
    lilv_free(binary);
    LilvNodes* required = lilv_world_find_nodes(world_.World(), lilv_ui_get_uri(ui),
                                                world_.Uri(LV2_CORE__requiredFeature), nullptr);
    EXPECT_TRUE(lilv_nodes_contains(required, world_.Uri(LV2_INSTANCE_ACCESS_URI)));
    EXPECT_TRUE(lilv_nodes_contains(required, world_.Uri(LV2_UI__idleInterface)));
    lilv_nodes_free(required);
    lilv_uis_free(uis);
  }
}

TEST_P(PageUiTest, EmbedsThePageAndPassesAnEditOnAsTouchAndPortWrites) {
  const LilvPlugin* plugin = world_.Plugin(PluginUri(Library(), false));
  ASSERT_TRUE(plugin);
  RunningPlugin running(world_, plugin);
  ASSERT_TRUE(running.Ok());
  const LV2UI_Descriptor* descriptor = UiDescriptor(plugin);
  ASSERT_TRUE(descriptor);
  const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  ASSERT_TRUE(idle && idle->idle);

  LV2UI_Widget widget = nullptr;
  const auto features = Features(running.Handle(), 1);
  LV2UI_Handle ui = descriptor->instantiate(descriptor, PluginUri(Library(), false).c_str(), VT_LV2_BUNDLE "/",
                                            &HostRecord::Write, &record_, &widget, features.data());
  ASSERT_TRUE(ui);
  const auto child = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));

  // A child of the host's window, of the size the host was told.
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(display_, child, &root, &parent, &children, &count));
  if (children) XFree(children);
  EXPECT_EQ(parent, parent_);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display_, child, &attributes));
  EXPECT_GT(record_.width, 0);
  EXPECT_EQ(attributes.width, record_.width);
  EXPECT_EQ(attributes.height, record_.height);
  EXPECT_EQ(attributes.map_state, IsViewable);
  // Idle past the page's first refresh tick (50 ms), which shows the plug-in's values.
  const auto opened = std::chrono::steady_clock::now();
  EXPECT_EQ(IdleUntil(idle, ui, running,
                      [&] { return std::chrono::steady_clock::now() - opened > std::chrono::milliseconds(150); }),
            0)
      << "closed without being asked";

  const UserEdit drag = FindUserEdit(GetParam());
  ASSERT_TRUE(drag.found) << Library() << "'s page shows no slider and no check box that edits a value";
  SendPointer(child, ButtonPress, drag.fromX, drag.fromY, 0);
  // A slider's drag begins at the press; a box's click only at the release.
  const auto pressed = std::chrono::steady_clock::now();
  IdleUntil(idle, ui, running, [&] {
    return !record_.calls.empty() || std::chrono::steady_clock::now() - pressed > std::chrono::milliseconds(100);
  });
  SendPointer(child, MotionNotify, (drag.fromX + drag.toX) / 2, (drag.fromY + drag.toY) / 2, Button1Mask);
  SendPointer(child, MotionNotify, drag.toX, drag.toY, Button1Mask);
  IdleUntil(idle, ui, running, [&] { return record_.writtenValues.size() >= 2 || record_.calls.size() >= 3; });
  SendPointer(child, ButtonRelease, drag.toX, drag.toY, Button1Mask);
  IdleUntil(idle, ui, running, [&] { return record_.calls.size() > 1 && record_.calls.back().starts_with("touch"); });

  // touch P 1, write P (at least one), touch P 0: one control's port throughout.
  ASSERT_GE(record_.calls.size(), 3u);
  ASSERT_FALSE(record_.writtenPorts.empty());
  const std::uint32_t port = record_.writtenPorts.front();
  EXPECT_EQ(port, running.FirstControl() + drag.index) << "the port of parameter " << drag.index;
  EXPECT_EQ(record_.calls.front(), "touch " + std::to_string(port) + " 1");
  EXPECT_EQ(record_.calls.back(), "touch " + std::to_string(port) + " 0");
  for (std::size_t k = 1; k + 1 < record_.calls.size(); ++k) EXPECT_EQ(record_.calls[k], "write " + std::to_string(port));
  for (const float value : record_.writtenValues) {
    EXPECT_GE(value, running.Low(port));
    EXPECT_LE(value, running.High(port));
  }

  descriptor->cleanup(ui);
  running.Run();  // the plug-in runs on without its page
}

INSTANTIATE_TEST_SUITE_P(Plugins, PageUiTest, ::testing::ValuesIn(BuildLibraries()),
                         [](const auto& info) { return LibraryName(info.param); });

class PageUiFeatures : public PageUiTest {};

TEST_F(PageUiFeatures, RefusedWithoutInstanceAccessAndSizedByTheHostsScaleFactor) {
  const std::string library = std::string(VANTREL_PLUGIN_DIR) + "/VtEcho.so";
  const LilvPlugin* plugin = world_.Plugin(PluginUri("VtEcho", false));
  ASSERT_TRUE(plugin);
  RunningPlugin running(world_, plugin);
  ASSERT_TRUE(running.Ok());
  UiLibrary bridge(VT_LV2_BUNDLE "/" + std::string(kBridgeLibrary));
  const LV2UI_Descriptor* descriptor = bridge.Find(UiUri("VtEcho"));
  ASSERT_TRUE(descriptor);

  std::vector<const LV2_Feature*> withoutAccess = Features(running.Handle(), 1);
  withoutAccess.erase(withoutAccess.begin());
  LV2UI_Widget widget = nullptr;
  EXPECT_EQ(descriptor->instantiate(descriptor, PluginUri("VtEcho", false).c_str(), VT_LV2_BUNDLE "/",
                                    &HostRecord::Write, &record_, &widget, withoutAccess.data()),
            nullptr);
  EXPECT_EQ(widget, nullptr);

  int widths[2] = {0, 0};
  for (const int scale : {1, 2}) {
    const auto features = Features(running.Handle(), static_cast<float>(scale));
    LV2UI_Handle ui = descriptor->instantiate(descriptor, PluginUri("VtEcho", false).c_str(), VT_LV2_BUNDLE "/",
                                              &HostRecord::Write, &record_, &widget, features.data());
    ASSERT_TRUE(ui);
    widths[scale - 1] = record_.width;
    descriptor->cleanup(ui);
  }
  EXPECT_GT(widths[0], 0);
  EXPECT_NEAR(widths[1], 2 * widths[0], 1);
}
// Hosts' toolkits hand windows the page's own connection cannot take as they are: one
// still in the host's output buffer (its owner flushes when back in its loop, after the
// UI is made), one of a 32-bit visual (a toolkit's ARGB window). The page joins each.
TEST_F(PageUiFeatures, JoinsAHostWindowNotYetOnTheServerAndOneOfAnotherVisual) {
  const LilvPlugin* plugin = world_.Plugin(PluginUri("VtSweep", false));
  ASSERT_TRUE(plugin);
  RunningPlugin running(world_, plugin);
  ASSERT_TRUE(running.Ok());
  UiLibrary bridge(VT_LV2_BUNDLE "/" + std::string(kBridgeLibrary));
  const LV2UI_Descriptor* descriptor = bridge.Find(UiUri("VtSweep"));
  ASSERT_TRUE(descriptor);
  const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  const ::Window root = DefaultRootWindow(display_);

  XVisualInfo argb{};
  const bool hasArgb = XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &argb) != 0;
  for (const bool unflushed : {true, false}) {
    SCOPED_TRACE(unflushed ? "a window not yet flushed" : "a window of a 32-bit visual");
    if (!unflushed && !hasArgb) continue;
    if (unflushed) {
      XSync(display_, False);
      parent_ = XCreateSimpleWindow(display_, root, 0, 0, 600, 600, 0, 0, 0);  // held in our buffer
    } else {
      XSetWindowAttributes attributes{};
      attributes.colormap = XCreateColormap(display_, root, argb.visual, AllocNone);
      attributes.border_pixel = 0;
      attributes.background_pixel = 0;
      parent_ = XCreateWindow(display_, root, 0, 0, 600, 600, 0, 32, InputOutput, argb.visual,
                              CWColormap | CWBorderPixel | CWBackPixel, &attributes);
      XSync(display_, False);
    }
    LV2UI_Widget widget = nullptr;
    const auto features = Features(running.Handle(), 1);
    LV2UI_Handle ui = descriptor->instantiate(descriptor, PluginUri("VtSweep", false).c_str(), VT_LV2_BUNDLE "/",
                                              &HostRecord::Write, &record_, &widget, features.data());
    ASSERT_TRUE(ui);
    XMapWindow(display_, parent_);
    XFlush(display_);  // the host is back in its loop
    const auto child = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget));
    const auto parentOf = [&] {
      ::Window rootOut = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, child, &rootOut, &parent, &children, &count)) return ::Window{0};
      if (children) XFree(children);
      return parent;
    };
    EXPECT_EQ(IdleUntil(idle, ui, running, [&] { return parentOf() == parent_; }), 0);
    EXPECT_EQ(parentOf(), parent_);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display_, child, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    descriptor->cleanup(ui);
    XDestroyWindow(display_, parent_);
    XSync(display_, False);
  }
}
}  // namespace
