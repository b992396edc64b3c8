"use client";

import Locale from "@/locales";
import { ListItem } from "@/components/ui/list";
import { Select } from "@/components/ui/select";
import { SUBMIT_KEYS, useAppConfig } from "@/stores/config";
import { fontSizeChoice, FONT_SIZES, isSubmitKey, NO_CHOICE, parseFontSizeChoice, sendKeyChoice } from "./options";
import { SettingsText } from "./texts";

// The placeholder is an option that cannot be picked again: it shows only while the
// stored value is none of the offered ones.
function Placeholder({ text }: { text: string }) {
  return (
    <option value={NO_CHOICE} disabled hidden>
      {text}
    </option>
  );
}

/** Which key combination sends a chat message. */
export function SendKeyItem() {
  const submitKey = useAppConfig((config) => config.submitKey);
  const update = useAppConfig((config) => config.update);
  return (
    <ListItem title={Locale.Settings.SendKey}>
      <Select
        className="w-[100px]"
        aria-label={Locale.Settings.SendKey}
        data-testid="settings-send-key"
        value={sendKeyChoice(submitKey)}
        onChange={(event) => {
          const value = event.target.value;
          if (isSubmitKey(value)) update((config) => void (config.submitKey = value));
        }}
      >
        <Placeholder text={SettingsText.SendKeyPlaceholder} />
        {SUBMIT_KEYS.map((key) => (
          <option key={key} value={key}>
            {key}
          </option>
        ))}
      </Select>
    </ListItem>
  );
}

/** The font size of the chat content. */
export function FontSizeItem() {
  const fontSize = useAppConfig((config) => config.fontSize);
  const update = useAppConfig((config) => config.update);
  return (
    <ListItem title={Locale.Settings.FontSize.Title} subTitle={Locale.Settings.FontSize.SubTitle}>
      <Select
        className="w-[60px]"
        // The narrow choice leaves no room for the usual padding around "12px".
        style={{ paddingLeft: 4, paddingRight: 16 }}
        aria-label={Locale.Settings.FontSize.Title}
        data-testid="settings-font-size"
        value={fontSizeChoice(fontSize)}
        onChange={(event) => {
          const size = parseFontSizeChoice(event.target.value);
          if (size !== null) update((config) => void (config.fontSize = size));
        }}
      >
        <Placeholder text={SettingsText.FontSizePlaceholder} />
        {FONT_SIZES.map((size) => (
          <option key={size} value={size}>
            {size}px
          </option>
        ))}
      </Select>
    </ListItem>
  );
}
