#pragma once

// Puts the budget card and the weekly card into the phone month list's header rows, and lets
// the weekly card follow the home page's shown month.
void registerHomeCards();
