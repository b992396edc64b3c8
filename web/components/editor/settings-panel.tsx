"use client";

import { Settings2, X } from "lucide-react";
import Locale from "@/locales";
import {
  MODEL_ANYTEXT,
  MODEL_CV2,
  MODEL_INSTRUCT_PIX2PIX,
  MODEL_LDM,
  MODEL_PAINT_BY_EXAMPLE,
  MODEL_POWERPAINT,
  isDiffusion,
  useEditorStore,
  type ExtenderDirection,
} from "@/stores/editor";
import { Choice, Field, Label, Rule, SliderField, Toggle } from "./panel-controls";
import { ExampleImage } from "./example-image";
import { useViewStore } from "./view-store";

const OPENCV_DOC = "https://docs.opencv.org/4.x/df/d3d/tutorial_py_inpainting.html";
const DIFFUSERS_DOC = "https://huggingface.co/docs/diffusers/using-diffusers/inpaint";
const TASKS = ["text-guided", "object-remove", "context-aware", "shape-guided"];

/** The side sheet of the model's settings: for "ldm", "cv2" and diffusion models only. */
export function SettingsPanel() {
  const model = useEditorStore((s) => s.settings.model);
  const open = useViewStore((s) => s.settingsOpen);
  const diffusion = isDiffusion(model);
  if (!diffusion && model.name !== MODEL_LDM && model.name !== MODEL_CV2) return null;
  const setOpen = (on: boolean) => useViewStore.getState().set({ settingsOpen: on });
  if (!open) {
    return (
      <button
        type="button"
        aria-label={Locale.Inpaint.Editor.OpenSettings}
        className="fixed right-6 top-[68px] z-20 rounded-full border border-black/10 bg-app-white p-2 shadow-[var(--card-shadow)] dark:border-white/20"
        onClick={() => setOpen(true)}
      >
        <Settings2 size={18} />
      </button>
    );
  }
  return (
    <aside
      className="fixed right-0 top-[60px] z-20 w-[286px] rounded-l-xl border border-black/10 bg-app-white text-app-black shadow-[var(--card-shadow)] dark:border-white/20"
      data-testid="editor-settings"
    >
      <div className="flex items-center justify-between border-b border-black/10 px-4 py-2 dark:border-white/15">
        <span className="font-semibold">{model.name.split("/").at(-1)}</span>
        <button type="button" aria-label={Locale.Inpaint.Editor.Close} onClick={() => setOpen(false)}>
          <X size={16} />
        </button>
      </div>
      <div className="overflow-y-auto px-4 py-1" style={{ maxHeight: "calc(100vh - 160px)" }}>
        {model.name === MODEL_LDM && <LdmSettings />}
        {model.name === MODEL_CV2 && <Cv2Settings />}
        {diffusion && <DiffusionSettings />}
      </div>
    </aside>
  );
}

function LdmSettings() {
  const s = useEditorStore();
  const P = Locale.Inpaint.Panel;
  return (
    <>
      <Field>
        <Label text={P.Steps} />
        <SliderField label={P.Steps} min={1} max={100} value={s.settings.ldmSteps} onChange={(v) => s.updateSettings({ ldmSteps: Math.round(v) })} />
      </Field>
      <Field>
        <Label text={P.Sampler} />
        <Choice label={P.Sampler} placeholder={P.SelectSampler} value={s.settings.ldmSampler} options={["ddim", "plms"].map((v) => ({ value: v, label: v }))} onChange={(v) => s.updateSettings({ ldmSampler: v as "ddim" | "plms" })} />
      </Field>
    </>
  );
}

function Cv2Settings() {
  const s = useEditorStore();
  const P = Locale.Inpaint.Panel;
  return (
    <>
      <Field>
        <Label text={P.Cv2Flag} href={OPENCV_DOC} />
        <Choice label={P.Cv2Flag} placeholder={P.SelectFlag} value={s.settings.cv2Flag} options={["INPAINT_NS", "INPAINT_TELEA"].map((v) => ({ value: v, label: v }))} onChange={(v) => s.updateSettings({ cv2Flag: v as "INPAINT_NS" | "INPAINT_TELEA" })} />
      </Field>
      <Field>
        <Label text={P.Cv2Radius} href={OPENCV_DOC} />
        <SliderField label={P.Cv2Radius} min={1} max={100} value={s.settings.cv2Radius} onChange={(v) => s.updateSettings({ cv2Radius: Math.round(v) })} />
      </Field>
    </>
  );
}

function DiffusionSettings() {
  const s = useEditorStore();
  const { settings: st, settings: { model } } = s;
  const P = Locale.Inpaint.Panel;
  const busy = s.isInpainting || s.isPluginRunning || s.isAdjustingMask;
  const tail = (id: string) => ({ value: id, label: id.split("/").at(-1) ?? id });
  const taskSelect = (
    <Choice label={P.Task} placeholder={P.SelectTask} value={st.powerpaintTask} disabled={st.showExtender} options={TASKS.map((t) => ({ value: t, label: t }))} onChange={(v) => s.updateSettings({ powerpaintTask: v })} />
  );
  return (
    <>
      <Field>
        <div className="flex items-center justify-between">
          <Label text={P.Cropper} tip={P.CropperTip} />
          <Toggle label={P.Cropper} checked={st.showCropper} onChange={(on) => s.updateSettings(on ? { showCropper: true, showExtender: false } : { showCropper: false })} />
        </div>
      </Field>
      {model.support_outpainting && (
        <Field>
          <div className="flex items-center justify-between">
            <Label text={P.Extender} tip={P.ExtenderTip} />
            <Toggle label={P.Extender} checked={st.showExtender} onChange={(on) => s.updateSettings(on ? { showExtender: true, showCropper: false } : { showExtender: false })} />
          </div>
          <div className="flex flex-wrap items-center gap-1">
            <Choice label={P.Extender} placeholder={P.SelectAxis} value={st.extenderDirection} disabled={!st.showExtender} options={["x", "y", "xy"].map((v) => ({ value: v, label: v }))} onChange={(v) => s.updateExtenderDirection(v as ExtenderDirection)} />
            {[1.25, 1.5, 1.75, 2].map((f) => (
              <button key={f} type="button" disabled={!st.showExtender} className="rounded-md border border-black/10 px-1.5 py-0.5 text-xs disabled:opacity-50 dark:border-white/20" onClick={() => s.updateExtenderByBuiltIn(st.extenderDirection, f)}>
                {f === 2 ? "2.0" : f}x
              </button>
            ))}
          </div>
        </Field>
      )}
      <Rule />
      <Field>
        <Label text={P.MaskBlur} tip={P.MaskBlurTip} />
        <SliderField label={P.MaskBlur} min={0} max={96} value={st.sdMaskBlur} onChange={(v) => s.updateSettings({ sdMaskBlur: Math.round(v) })} />
      </Field>
      <Field>
        <Label text={P.MaskOp} tip={P.MaskOpTip} />
        <SliderField label={P.MaskOp} min={1} max={100} value={st.adjustMaskKernelSize} onChange={(v) => s.updateSettings({ adjustMaskKernelSize: Math.round(v) })} />
        <div className="flex gap-1">
          {(["expand", "shrink", "reverse"] as const).map((op) => (
            <button key={op} type="button" disabled={busy} className="rounded-md border border-black/10 px-2 py-0.5 text-xs disabled:opacity-50 dark:border-white/20" onClick={() => void s.adjustMask(op)}>
              {P[op === "expand" ? "Expand" : op === "shrink" ? "Shrink" : "Reverse"]}
            </button>
          ))}
          <button type="button" disabled={busy} className="rounded-md border border-black/10 px-2 py-0.5 text-xs disabled:opacity-50 dark:border-white/20" onClick={() => s.clearMask()}>
            {P.Clear}
          </button>
        </div>
      </Field>
      <Field>
        <div className="flex items-center justify-between">
          <Label text={P.MatchHistograms} tip={P.MatchHistogramsTip} href={DIFFUSERS_DOC} />
          <Toggle label={P.MatchHistograms} checked={st.sdMatchHistograms} onChange={(on) => s.updateSettings({ sdMatchHistograms: on })} />
        </div>
      </Field>
      {model.name === MODEL_POWERPAINT && (
        <Field>
          <Label text={P.Task} tip={P.TaskTip} />
          {taskSelect}
        </Field>
      )}
      <Rule />
      <Field>
        <Label text={P.Steps} tip={P.StepsTip} />
        <SliderField label={P.Steps} min={1} max={100} value={st.sdSteps} onChange={(v) => s.updateSettings({ sdSteps: Math.round(v) })} />
      </Field>
      <Field>
        <Label text={P.Guidance} tip={P.GuidanceTip} href={DIFFUSERS_DOC} />
        <SliderField label={P.Guidance} min={0} max={1500} factor={100} decimal value={st.sdGuidanceScale} onChange={(v) => s.updateSettings({ sdGuidanceScale: v })} />
      </Field>
      {model.name === MODEL_INSTRUCT_PIX2PIX && (
        <Field>
          <Label text={P.ImageGuidance} tip={P.ImageGuidanceTip} href={DIFFUSERS_DOC} />
          <SliderField label={P.ImageGuidance} min={100} max={1000} factor={100} decimal value={st.p2pImageGuidanceScale} onChange={(v) => s.updateSettings({ p2pImageGuidanceScale: v })} />
        </Field>
      )}
      {model.support_strength && (
        <Field>
          <Label text={P.Strength} tip={P.StrengthTip} href={DIFFUSERS_DOC} />
          <SliderField label={P.Strength} min={10} max={100} factor={100} decimal value={st.sdStrength} onChange={(v) => s.updateSettings({ sdStrength: v })} />
        </Field>
      )}
      {model.name !== MODEL_ANYTEXT && (
        <Field>
          <Label text={P.Sampler} />
          <Choice label={P.Sampler} placeholder={P.SelectSampler} value={st.sdSampler} options={s.serverConfig.samplers.map((v) => ({ value: v, label: v }))} onChange={(v) => s.updateSettings({ sdSampler: v })} />
        </Field>
      )}
      <Field>
        <div className="flex items-center justify-between">
          <Label text={P.Seed} tip={P.SeedTip} />
          <Toggle label={P.Seed} checked={st.seedFixed} onChange={(on) => s.updateSettings({ seedFixed: on })} />
        </div>
        <SliderField label={P.Seed} min={0} max={2147483647} value={st.seed} disabled={!st.seedFixed} onChange={(v) => s.setSeed(Math.round(v))} />
      </Field>
      {model.need_prompt && (
        <Field>
          <Label text={P.NegativePrompt} tip={P.NegativePromptTip} href={DIFFUSERS_DOC} />
          <textarea
            rows={4}
            aria-label={P.NegativePrompt}
            className="rounded-md border border-black/10 bg-transparent p-1 text-sm dark:border-white/20"
            value={st.negativePrompt}
            onFocus={() => s.updateAppState({ disableShortCuts: true })}
            onBlur={() => s.updateAppState({ disableShortCuts: false })}
            onChange={(e) => s.updateSettings({ negativePrompt: e.target.value })}
            onKeyUp={(e) => {
              if (e.key === "Enter" && (e.ctrlKey || e.metaKey) && st.prompt.trim() && !busy) void s.runInpainting();
            }}
          />
        </Field>
      )}
      {model.support_brushnet && (
        <Field>
          <div className="flex items-center justify-between">
            <Label text={P.BrushNet} tip={P.BrushNetTip} href={DIFFUSERS_DOC} />
            <Toggle label={P.BrushNet} checked={st.enableBrushNet} onChange={(on) => s.updateEnableBrushNet(on)} />
          </div>
          <Choice label={P.BrushNet} placeholder={P.SelectBrushNet} value={st.brushnetMethod} disabled={!st.enableBrushNet} options={model.brushnets.map(tail)} onChange={(v) => s.updateSettings({ brushnetMethod: v })} />
        </Field>
      )}
      {model.support_powerpaint_v2 !== false && model.support_powerpaint_v2 !== undefined && (
        <Field>
          <div className="flex items-center justify-between">
            <Label text={P.PowerPaintV2} tip={P.PowerPaintV2Tip} />
            <Toggle label={P.PowerPaintV2} checked={st.enablePowerPaintV2} onChange={(on) => s.updateEnablePowerPaintV2(on)} />
          </div>
          {taskSelect}
        </Field>
      )}
      {model.support_controlnet && (
        <Field>
          <div className="flex items-center justify-between">
            <Label text={P.ControlNet} tip={P.ControlNetTip} href={DIFFUSERS_DOC} />
            <Toggle label={P.ControlNet} checked={st.enableControlnet} onChange={(on) => s.updateEnableControlnet(on)} />
          </div>
          <SliderField label={P.ControlNet} min={1} max={100} factor={100} decimal disabled={!st.enableControlnet} value={st.controlnetConditioningScale} onChange={(v) => s.updateSettings({ controlnetConditioningScale: v })} />
          <Choice label={P.ControlNet} placeholder={P.SelectControl} value={st.controlnetMethod} disabled={!st.enableControlnet} options={model.controlnets.map(tail)} onChange={(v) => s.updateSettings({ controlnetMethod: v })} />
        </Field>
      )}
      {model.support_lcm_lora && (
        <Field>
          <div className="flex items-center justify-between">
            <Label text={P.LcmLora} tip={P.LcmLoraTip} href={DIFFUSERS_DOC} />
            <Toggle label={P.LcmLora} checked={st.enableLCMLora} onChange={(on) => s.updateLCMLora(on)} />
          </div>
        </Field>
      )}
      {model.name === MODEL_PAINT_BY_EXAMPLE && <ExampleImage busy={busy} />}
    </>
  );
}
