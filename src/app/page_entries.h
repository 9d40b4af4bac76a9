#pragma once

// Tells the pages that open pages of higher layers how to make them: the in-app web page of
// openWebPage. Called once by the start, before the first page is shown; calling it again
// changes nothing.
void registerPageEntries();
