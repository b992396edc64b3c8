// The inpaint request body: every field, in the order the service documents, names spelled
// as the service reads them.
import type { InpaintBody } from "@/clients/inpaint";
import type { Rect, Settings } from "./defaults";

export function inpaintBody(
  settings: Settings,
  cropper: Rect,
  extender: Rect,
  image: string,
  mask: string,
  exampleImage: string | null,
): InpaintBody {
  return {
    image,
    mask,
    ldm_steps: settings.ldmSteps,
    ldm_sampler: settings.ldmSampler,
    zits_wireframe: settings.zitsWireframe,
    cv2_flag: settings.cv2Flag,
    cv2_radius: settings.cv2Radius,
    hd_strategy: "Crop",
    hd_strategy_crop_triger_size: 640,
    hd_strategy_crop_margin: 128,
    hd_trategy_resize_imit: 2048,
    prompt: settings.prompt,
    negative_prompt: settings.negativePrompt,
    use_croper: settings.showCropper,
    croper_x: cropper.x,
    croper_y: cropper.y,
    croper_height: cropper.height,
    croper_width: cropper.width,
    use_extender: settings.showExtender,
    extender_x: extender.x,
    extender_y: extender.y,
    extender_height: extender.height,
    extender_width: extender.width,
    sd_mask_blur: settings.sdMaskBlur,
    sd_strength: settings.sdStrength,
    sd_steps: settings.sdSteps,
    sd_guidance_scale: settings.sdGuidanceScale,
    sd_sampler: settings.sdSampler,
    sd_seed: settings.seedFixed ? settings.seed : -1,
    sd_match_histograms: settings.sdMatchHistograms,
    sd_lcm_lora: settings.enableLCMLora,
    paint_by_example_example_image: exampleImage,
    p2p_image_guidance_scale: settings.p2pImageGuidanceScale,
    enable_controlnet: settings.enableControlnet,
    controlnet_conditioning_scale: settings.controlnetConditioningScale,
    controlnet_method: settings.controlnetMethod || "",
    enable_brushnet: settings.enableBrushNet,
    brushnet_method: settings.brushnetMethod || "",
    brushnet_conditioning_scale: settings.brushnetConditioningScale,
    enable_powerpaint_v2: settings.enablePowerPaintV2,
    powerpaint_task: settings.showExtender ? "outpainting" : settings.powerpaintTask,
  };
}

/** "photo.png" → "photo_cleanup.png"; a name without extension gets the suffix at the end. */
export function nameWithSuffix(name: string, suffix: string, extension?: string): string {
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const ext = extension ?? (dot > 0 ? name.slice(dot) : "");
  return `${stem}${suffix}${ext}`;
}
