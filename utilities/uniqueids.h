#pragma once

// The next number of the process-wide counter that tells apart the objects of an open scene
// (placed props, regions, route nodes, triggers): 1 first, never reused.
int NextUniqueId();
