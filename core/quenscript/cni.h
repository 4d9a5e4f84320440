// The native function bridge: native functions as script callables.
//
//   qx::make_cni(fn, foldable)             plain or foldable callable value
//   qx::make_cni(fn, qx::callable::property)  any kind
//   qx::make_cni<qx::numeric_conversions>(fn, flag)  with declared conversions
//   qx::make_member_visitor(&T::member)    property reading an any member
//   qx_impl::check_args<T...>(args)        the same checks for raw-vector routines
//
// Parameters: const any& / any& (the element itself), T by value, const T& or
// T& (the held object; exact type, T& refuses constants). Results: void gives
// the null pointer, any passes as returned, anything else a new constant of
// exactly its decayed type; the caller receives a fresh result as a plain
// temporary.
#pragma once
#include "quenscript/cni/conversion.h"
#include "quenscript/cni/holder.h"
#include "quenscript/cni/make.h"
#include "quenscript/cni/member_visitor.h"
