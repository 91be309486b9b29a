// The widget test over a clean world: the world's globals are reset before
// the widget test sets up and again before it tears down (the reset clears
// the palette, which the widget test sets).  A fixture that needs the screen
// but no small game derives from it.
#pragma once

#include "support/widget_fixture.h"
#include "support/world_globals.h"

class WorldWidgetTest : public WidgetTest {
protected:
    void SetUp() override
    {
        resetWorldGlobals();
        WidgetTest::SetUp();
    }
    void TearDown() override
    {
        resetWorldGlobals();
        WidgetTest::TearDown();
    }
};
