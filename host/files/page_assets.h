// The page's own files, host/files/page/, built into the program.
#pragma once

extern const char kPageHtml[];    // page.html: the frame, with its places
extern const char kPageStyle[];   // page.css
extern const char kPageScript[];  // page.js
