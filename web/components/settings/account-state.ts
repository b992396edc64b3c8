"use client";

import { useCallback, useEffect, useRef, useState } from "react";
import { accountClient } from "@/stores/account";
import type { ServiceEnvelope } from "@/clients/envelope";
import { showToast } from "@/components/ui/toast";
import { useAccessStore } from "@/stores/access";
import { SettingsText } from "./texts";

/** What the account item needs of the account client. */
export interface AccountGateway {
  isLoginValid(): Promise<boolean>;
  logout(): Promise<ServiceEnvelope>;
}

/**
 * Logs out; true when the service confirmed it (the client then has emptied the token).
 * A refusal or a failed request leaves everything as it was.
 */
export async function logOutAccount(client: AccountGateway): Promise<boolean> {
  try {
    return (await client.logout()).success === true;
  } catch (error) {
    console.warn("[Account] logout failed", error);
    return false;
  }
}

export interface AccountItemState {
  /** The service accepted the stored login during this visit, and it is still held. */
  signedIn: boolean;
  username: string;
  /** A logout is on its way. */
  loggingOut: boolean;
  logOut(): Promise<void>;
}

/**
 * The account item's state. A stored token alone does not count: the user shows as
 * signed in only once the service has confirmed it on this visit, so a token it has
 * revoked offers login and register again (the token itself stays until the next
 * login or logout).
 */
export function useAccountItem(client: AccountGateway = accountClient): AccountItemState {
  const token = useAccessStore((access) => access.token);
  const username = useAccessStore((access) => access.username);
  const [confirmed, setConfirmed] = useState(false);
  const [loggingOut, setLoggingOut] = useState(false);
  const live = useRef(true);
  const inFlight = useRef(false);

  useEffect(() => {
    live.current = true;
    void client.isLoginValid().then((valid) => {
      if (live.current) setConfirmed(valid);
    });
    return () => {
      live.current = false;
    };
  }, [client]);

  const logOut = useCallback(async () => {
    // A second click while the first request runs would log out a token already gone.
    if (inFlight.current) return;
    inFlight.current = true;
    setLoggingOut(true);
    const loggedOut = await logOutAccount(client);
    inFlight.current = false;
    if (!live.current) return;
    setLoggingOut(false);
    if (loggedOut) setConfirmed(false);
    else showToast(SettingsText.LogoutFailed);
  }, [client]);

  return { signedIn: confirmed && typeof token === "string" && token !== "", username, loggingOut, logOut };
}
