#pragma once

#include "app/social/social_model.h"
#include "core/command_table.h"

// The Social view's page commands and its "social:state" event.
namespace trovik::app {

// Registers social_* and publishes "social:state" whenever the model's state changes.
void registerSocialCommands(CommandTable& table, SocialModel& model);

}  // namespace trovik::app
