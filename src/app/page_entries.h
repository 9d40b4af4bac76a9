#pragma once

// Tells the pages that open pages of higher layers how to make them: the in-app web page of
// openWebPage, the feedback page of the bank sheet's feedback row, and the pages that bill rows,
// the bill detail sheet and the bill actions open (BillRoutes). Called once by the start,
// before the first page is shown; calling it again changes nothing.
void registerPageEntries();
