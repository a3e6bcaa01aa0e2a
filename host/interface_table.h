#pragma once
// The interface table the reference host hands to a plug-in library: every call reaches
// the current Host (Host::Current()).

#include "plugin/host_interface.h"

namespace hyxel::host {

const HxHostInterface& InterfaceTable();
const HxParticleService& ParticleServiceTable();
const HxPolygonService& PolygonServiceTable();
const HxMaterialService& MaterialServiceTable();
const HxPreviewService& PreviewServiceTable();
const HxObjectService& ObjectServiceTable();
const HxAnimationService& AnimationServiceTable();
const HxDialogService& DialogServiceTable();
const HxPolygonizeService& PolygonizeServiceTable();
const HxEmitterService& EmitterServiceTable();
// Each service group keeps its table in its own interface_<service>.cpp.
const HxDrawService& DrawServiceTable();
const HxGradientService& GradientServiceTable();
const HxRenderService& RenderServiceTable();
const HxGraphService& GraphServiceTable();

}  // namespace hyxel::host
