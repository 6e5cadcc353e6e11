#pragma once
// The desktop's phone services for the windowed game: the store page and
// listing through the desktop's URL handler, notifications through the
// desktop's notification service when there is a session bus (else
// recorded), no vibration.
#include "platform/device_services.h"

platform::DeviceServices DesktopDeviceServices();
