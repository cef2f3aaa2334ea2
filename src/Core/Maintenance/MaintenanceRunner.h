#pragma once

// MaintenanceRunner lives beside the tasks it runs.
#include "Core/Maintenance/MaintenanceTask.h"
