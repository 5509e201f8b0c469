// The root class of the language, Object: no fields, no members.
#pragma once

#include "Common/kernel/ObjectDefinition.h"

ObjectDefinition* ObjectClass();
