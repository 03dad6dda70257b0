// The five facilities the shell registers, in their registration order. Each
// keeps the settings it was created with and answers its "plugin:<name>|..."
// commands through a platform service that the backend provides.
#pragma once

#include "framework/core/facilities/deep_link.hpp"
#include "framework/core/facilities/notification.hpp"
#include "framework/core/facilities/global_shortcut.hpp"
#include "framework/core/facilities/autostart.hpp"
#include "framework/core/facilities/updater.hpp"
