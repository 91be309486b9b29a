// The event source factory.
#include "ui/event_source.h"

#include "graphics/surface_fixture.h"

#include <memory>

namespace {

// The dynamic_cast gives null for any other type, or when the factory returns nothing.
TEST_F(SurfaceTest, EventSourceIsAnSDLEventSource)
{
    std::unique_ptr<CZYREvent> source(createEventSource());
    EXPECT_NE(dynamic_cast<CEventSDL*>(source.get()), nullptr);
}

} // namespace
