// Everything a user of script values needs: the handle, the built-in types
// with their rules, and the helpers.
#pragma once
#include "quenscript/any.h"
#include "quenscript/builtin_rules.h"
#include "quenscript/errors.h"
#include "quenscript/helpers.h"
#include "quenscript/numeric.h"
#include "quenscript/value_types.h"
