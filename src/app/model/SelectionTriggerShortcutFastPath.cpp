#include "app/model/SelectionTriggerShortcutFastPath.h"
