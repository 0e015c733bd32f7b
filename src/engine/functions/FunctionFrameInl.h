/*
 * Turns one element's computation into a single formula value. An exception raised for one array
 * element becomes an error in that element only, instead of ending the evaluation of the whole
 * array.
 */
#pragma once
// ComputeElement, kept apart so FunctionFrame.h reads as declarations.

#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

template <typename F>
TSingleFormulaValue ComputeElement(F&& compute) {
  try {
    return FiniteResult(compute()).GetSingleValue();
  } catch (const EDudoZovException&) {
    return TSingleFormulaValue::FromError(ErrNA);
  } catch (const plat::EOverflow&) {
    return TSingleFormulaValue::FromError(ErrNum);
  } catch (const plat::EZeroDivide&) {
    return TSingleFormulaValue::FromError(ErrNum);
  } catch (const plat::EConvertError&) {
    return TSingleFormulaValue::FromError(ErrNum);
  } catch (const plat::Exception&) {
    return TSingleFormulaValue::FromError(ErrNA);
  }
}

}  // namespace dzv
