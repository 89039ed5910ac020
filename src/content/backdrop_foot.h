#pragma once

#include "engine/core/component.h"

namespace content {

// The backdrop reaching below a world part. It shows only while no part
// stands below (at the bottom of the course, where the view would otherwise
// end in open water); above another part it would be drawn in the same place
// as that part's own backdrop.
class backdrop_foot : public engine::component_of<backdrop_foot> {
public:
    void late_update() override;

private:
    bool shown_ = true;
};

} // namespace content
