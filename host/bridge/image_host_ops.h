// The operations behind the writer's image hosts: signed storage requests, pictures
// kept as files beside the article, and the writer's own upload command.
#pragma once

#include "bridge/operations.h"

namespace tavrin::bridge {

void registerSignedFetchOperations(Registry& operations, const ServicesPtr& services);    // signedFetch
void registerPictureOperations(Registry& operations, const ServicesPtr& services);        // savePicture, movePicturesBeside
void registerUploadCommandOperations(Registry& operations, const ServicesPtr& services);  // runUploadCommand

}  // namespace tavrin::bridge
