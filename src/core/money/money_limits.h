#pragma once

// The one limit of every amount a user types, the bill keypad's: at most 8 digits before the
// decimal separator and 2 after it (below 100,000,000 either way of zero).
namespace MoneyLimits {
inline constexpr int kIntegerDigits = 8;
inline constexpr int kFractionDigits = 2;
} // namespace MoneyLimits
