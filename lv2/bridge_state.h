// The LV2 state extension over the plug-in's own persistence stream: a DAW project or
// preset keeps exactly the bytes IPersistStream saves (every slot, the gapper's patterns
// included), as one atom:Chunk property.
#pragma once

#include <lv2/state/state.h>

// The state interface the bridge hands out through extension_data.
const LV2_State_Interface* BridgeStateInterface();

// The property the settings are stored under.
inline constexpr const char* kSettingsProperty = "https://vantrel.example/state#settings";
