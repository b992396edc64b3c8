"use client";

import { buildSettings } from "@/lib/build-settings";
import { useMobileScreen } from "@/lib/hooks";

/**
 * On narrow windows: the website's public registration number, linking to the national
 * registry in a new window. A build without a number shows nothing.
 */
export function RegistrationFooter({ number = buildSettings.icpNumber, url = buildSettings.icpUrl }: { number?: string; url?: string }) {
  const narrow = useMobileScreen();
  if (!narrow || !number) return null;
  return (
    <footer className="py-2 text-center text-xs opacity-70" data-testid="settings-registration">
      <a href={url || undefined} target="_blank" rel="noopener noreferrer" className="hover:underline">
        {number}
      </a>
    </footer>
  );
}
