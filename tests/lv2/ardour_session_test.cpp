// A session of thirty tape delays in Ardour's headless tools: made, saved, rolled and closed,
// exported, then loaded, rolled and closed again, under glibc's heap checks (freed memory
// poisoned, every free checked). Skipped where Ardour is not installed.
//
// A session script must drop its references to tracks and plug-ins before it closes the
// session: Ardour destroys what a script still holds when its Lua state ends, after the
// engine is gone, and that corrupts its heap with no plug-in at all in the tracks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/vantrel_session.h"

namespace {
constexpr const char* kMake = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:start(false)
local s = create_session(arg[1], "s", 48000)
assert(s)
do
  local tracks = s:new_audio_track(2, 2, nil, 30, "t", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  for t in tracks:iter() do
    local p = ARDOUR.LuaAPI.new_plugin(s, "https://vantrel.example/plugins/VtEcho", ARDOUR.PluginType.LV2, "")
    assert(not p:isnil())
    t:add_processor_by_index(p, 0, nil, true)
  end
end
collectgarbage()
s:save_state("", false, false, false, false, false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(2)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
s:save_state("", false, false, false, false, false)
close_session()
quit()
)lua";

constexpr const char* kLoad = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local s = load_session(arg[1], "s")
assert(s)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(1)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
s:save_state("", false, false, false, false, false)
close_session()
quit()
)lua";

constexpr const char* kHeapChecks =
    "LD_PRELOAD=/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0 "
    "GLIBC_TUNABLES=glibc.malloc.check=3:glibc.malloc.perturb=165 ";

class ArdourSession : public VantrelSession {};

TEST_F(ArdourSession, ThirtyTapeDelaysSaveExportLoadAndCloseCleanly) {
  if (std::system("command -v ardour7-lua > /dev/null 2>&1 && command -v ardour7-export > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Ardour 7's headless tools are not installed";
  }
  const bool checks = std::filesystem::exists("/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0");
  WriteText("make.lua", kMake);
  WriteText("load.lua", kLoad);
  const std::string session = Path("session");
  const std::string prefix = "cd '" + files_.string() + "' && LV2_PATH=" VT_LV2_BUNDLE "/.. ";
  const std::string checked = prefix + (checks ? kHeapChecks : "");
  const auto run = [&](const std::string& command, const std::string& log) {
    ASSERT_EQ(std::system((command + " > " + log + " 2>&1").c_str()), 0) << command << "\n" << ReadBytes(Path(log));
  };

  ASSERT_NO_FATAL_FAILURE(run(checked + "timeout 300 ardour7-lua make.lua '" + session + "'", "make.log"));
  std::string state = ReadBytes(session + "/s.ardour");
  std::size_t echoes = 0;
  for (std::size_t at = state.find("plugins/VtEcho\""); at != std::string::npos; at = state.find("plugins/VtEcho\"", at + 1)) {
    ++echoes;
  }
  EXPECT_EQ(echoes, 30u);
  // The export runs without the checks: under them Ardour's freewheeling export stalled.
  ASSERT_NO_FATAL_FAILURE(run(prefix + "timeout 300 ardour7-export -s 48000 '" + session + "' s", "export.log"));
  EXPECT_TRUE(std::filesystem::exists(session + "/export/session.wav")) << ReadBytes(Path("export.log"));
  ASSERT_NO_FATAL_FAILURE(run(checked + "timeout 300 ardour7-lua load.lua '" + session + "'", "load.log"));
}
}  // namespace
