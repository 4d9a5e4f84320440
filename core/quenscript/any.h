// The script value with the rules of the built-in types: a holder must see the
// rules of its type wherever one is instantiated, so values are made through this.
#pragma once
#include "quenscript/value_handle.h"
#include "quenscript/builtin_rules.h"
