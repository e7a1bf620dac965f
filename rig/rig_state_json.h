#pragma once

#include "core/host_commands.h"
#include "core/result.h"
#include "rig/rig_state.h"

namespace trovik::rig {

// The record and its patches as the page sees them: members named as the fields, profile
// maps as objects keyed by the decimal profile number, curves as arrays of
// {"tempF", "timeSecs"}, deviceType "switch2"/"switchgo", rigUnit "F"/"C", none as null.
Json stateToJson(const RigState& state);
// Only the members the patch carries.
Json patchToJson(const RigStatePatch& patch);

// The reverse. A whole record needs every member; a patch any subset. A member of the wrong
// type, an unknown member or a malformed key fails with a message naming the member.
Result<RigState> stateFromJson(const Json& json);
Result<RigStatePatch> patchFromJson(const Json& json);

Json curveToJson(const Curve& curve);
Result<Curve> curveFromJson(const Json& json);

}  // namespace trovik::rig
