#pragma once

// The frame of the window tests of forms/ (windowtest.h), with the message
// dialog the windows under test tell and ask through: a new Messenger for each
// test function, so that no test sees a message dialog another one left.
//
//   void init()
//   {
//       QVERIFY(fixture.setUp());
//       form = std::make_unique<NewForm>(fixture.messenger());
//   }

#include "forms/messages/messenger.h"
#include "tests/support/windowtest.h"

#include <memory>

namespace varnet::testing {

class FormWindowTest : public WindowTest {
public:
    bool setUp(CallSite where = {})
    {
        m_messenger = std::make_unique<forms::Messenger>();
        return WindowTest::setUp(where);
    }

    forms::Messenger& messenger() { return *m_messenger; }

private:
    std::unique_ptr<forms::Messenger> m_messenger;
};

} // namespace varnet::testing
