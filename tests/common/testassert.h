// wxWidgets' assertions as test failures. The toolkit's own handler only prints an assertion
// when no display is open (and shows a box when one is), so a test that reaches one passes all
// the same. No input of the program may reach a toolkit assertion: with this handler in place,
// every one that a test reaches fails that test, naming where it was raised.
#pragma once

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

#include <cstdlib>
#include <string>

#include "tests/common/testenv.h"

namespace testassert {

// The line that the setup program writes for an assertion that is reached in spite of every
// check (its own handler, installed at start-up), and the line of wxWidgets' default handler.
const char* const kProgramReport = "Internal error (toolkit assertion)";
const char* const kToolkitReport = "): assert \"";

// Whether a program's standard error tells of a toolkit assertion.
inline bool ReportsAssertion(const std::string& err) {
    return err.find(kProgramReport) != std::string::npos ||
           err.find(kToolkitReport) != std::string::npos;
}

inline void FailOnAssertion(const wxString& file, int line, const wxString& func,
                            const wxString& cond, const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion reached: " << file.utf8_string() << "(" << line << "): \""
                  << cond.utf8_string() << "\" in " << func.utf8_string()
                  << "(): " << msg.utf8_string();
}

// Makes every toolkit assertion a failure of the running test (of the whole run outside one).
inline void FailOnAssertions() { wxSetAssertHandler(FailOnAssertion); }

#ifdef PLANT_ASSERTION_LIBRARY
// Puts the library that raises one assertion inside the run before the program started next.
inline void PlantAssertion(testenv::EnvGuard& env) {
    testenv::Preload(env, PLANT_ASSERTION_LIBRARY);
}
#endif

}  // namespace testassert
