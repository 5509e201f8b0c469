#pragma once
// The resources and options sections, built from the command line's
// requests and the files they name.

#include "BuilderOptions.h"
#include "ImageSections.h"

// Reads a whole file; throws ImageBuildError naming it.
ByteBuffer ReadWholeFile(const std::string& path);

ByteBuffer ResourcesSection(const std::vector<ResourceRequest>& resources);
ByteBuffer OptionsSection(const std::vector<OptionRequest>& options);
