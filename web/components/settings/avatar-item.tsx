"use client";

import Locale from "@/locales";
import { Avatar } from "@/components/ui/avatar";
import { AvatarPicker } from "@/components/ui/avatar-picker";
import { ListItem } from "@/components/ui/list";
import { Popover } from "@/components/ui/popover";
import { useAppConfig } from "@/stores/config";

/** The user's avatar; a click opens or closes the emoji picker, a pick stores it and closes. */
export function AvatarItem({ pickerOpen, setPickerOpen }: { pickerOpen: boolean; setPickerOpen: (open: boolean) => void }) {
  const avatar = useAppConfig((config) => config.avatar);
  const update = useAppConfig((config) => config.update);

  const choose = (unified: string) => {
    update((config) => {
      config.avatar = unified;
    });
    setPickerOpen(false);
  };

  return (
    <ListItem title={Locale.Settings.Avatar} data-testid="settings-avatar">
      <Popover
        open={pickerOpen}
        onClose={() => setPickerOpen(false)}
        className="w-[min(350px,85vw)] p-0"
        content={<AvatarPicker onEmojiClick={choose} />}
      >
        <button
          type="button"
          aria-label={Locale.Settings.Avatar}
          aria-expanded={pickerOpen}
          data-testid="settings-avatar-button"
          data-avatar={avatar}
          onClick={() => setPickerOpen(!pickerOpen)}
          className="cursor-pointer rounded-[10px] border border-black/10 hover:bg-hover dark:border-white/20"
        >
          <Avatar avatar={avatar} />
        </button>
      </Popover>
    </ListItem>
  );
}
