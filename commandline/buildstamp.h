#pragma once

// The build system may stamp these; a stamp left as its own key means "not supplied", and
// the compile date and time stand in.
#ifndef DUSKWIREL_BUILD_BRANCH
#define DUSKWIREL_BUILD_BRANCH "build.commit.branch"
#endif
#ifndef DUSKWIREL_BUILD_COMMIT
#define DUSKWIREL_BUILD_COMMIT "build.commit.id"
#endif
#ifndef DUSKWIREL_BUILD_TIME
#define DUSKWIREL_BUILD_TIME "build.time"
#endif
