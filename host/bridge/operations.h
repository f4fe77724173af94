// Each facet of the bridge adds its operations to the registry here.
#pragma once

#include <memory>

#include "bridge/bridge.h"
#include "bridge/registry.h"

namespace tavrin::bridge {

using ServicesPtr = std::shared_ptr<Bridge::Services>;

// Each call adds its names to the same registry, and Registry::add throws std::invalid_argument on
// a name already present, so no two of these may register the same operation. The order of these
// calls cannot settle such a clash.
void registerCommands(Registry& operations, const ServicesPtr& services);   // invokeCommand
void registerWindowOperations(Registry& operations, const ServicesPtr& services);
void registerDialogOperations(Registry& operations, const ServicesPtr& services);
void registerFileOperations(Registry& operations, const ServicesPtr& services);
void registerHttpOperations(Registry& operations, const ServicesPtr& services);
void registerSecretOperations(Registry& operations, const ServicesPtr& services);
void registerArticleOperations(Registry& operations, const ServicesPtr& services);
void registerMarkdownFileOperations(Registry& operations, const ServicesPtr& services);
void registerExportOperations(Registry& operations, const ServicesPtr& services);
// Serves printPdf, whose answer is the printed page as Base64 text.
void registerPrintOperations(Registry& operations, const ServicesPtr& services);

}  // namespace tavrin::bridge
