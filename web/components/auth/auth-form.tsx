"use client";

import { useState, type FormEvent, type ReactNode } from "react";
import Locale from "@/locales";
import { Logo } from "@/components/ui/logo";
import { useAccessStore } from "@/stores/access";
import type { Credentials } from "@/stores/account";

const FIELD_CLASS =
  "w-full rounded-[10px] border border-black/10 bg-app-white px-3 py-2.5 text-sm text-app-black outline-none focus:border-primary dark:border-white/20";

export interface AuthFormProps {
  title: string;
  testId: string;
  /** Runs the primary action; the form stays as it is when it fails. */
  onSubmit: (credentials: Credentials) => Promise<void>;
  /** The buttons after the primary one. */
  secondary: ReactNode;
  primaryText: string;
}

/**
 * The login and register card: the logo, a title, the user name (filled with the last
 * one used) and the password. Enter in either field runs the primary action, which is
 * disabled while it runs; the other buttons stay usable, so a slow service never traps
 * the user on the page.
 */
export function AuthForm({ title, testId, onSubmit, secondary, primaryText }: AuthFormProps) {
  const [username, setUsername] = useState(() => useAccessStore.getState().username ?? "");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    try {
      await onSubmit({ username, password });
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      data-testid={testId}
      onSubmit={submit}
      className="mx-auto flex w-full max-w-sm flex-col items-center gap-4 px-5 py-12"
      aria-busy={busy}
    >
      <Logo size={56} />
      <h1 className="text-xl font-semibold">{title}</h1>
      <input
        className={FIELD_CLASS}
        type="text"
        name="username"
        autoComplete="username"
        placeholder={Locale.Auth.UserName}
        aria-label={Locale.Auth.UserName}
        value={username}
        onChange={(e) => setUsername(e.target.value)}
        autoFocus
      />
      <input
        className={FIELD_CLASS}
        type="password"
        name="password"
        autoComplete={testId === "register" ? "new-password" : "current-password"}
        placeholder={Locale.Auth.Password}
        aria-label={Locale.Auth.Password}
        value={password}
        onChange={(e) => setPassword(e.target.value)}
      />
      <div className="flex w-full flex-col gap-2.5">
        <button
          type="submit"
          disabled={busy}
          className="w-full cursor-pointer rounded-[10px] bg-primary px-3 py-2.5 text-sm text-white outline-none hover:opacity-90 focus-visible:ring-2 focus-visible:ring-primary disabled:cursor-not-allowed disabled:opacity-50"
        >
          {primaryText}
        </button>
        {secondary}
      </div>
    </form>
  );
}

export const SECONDARY_BUTTON_CLASS =
  "w-full cursor-pointer rounded-[10px] border border-black/10 bg-app-white px-3 py-2.5 text-sm text-app-black outline-none hover:bg-hover focus-visible:ring-2 focus-visible:ring-primary disabled:cursor-not-allowed disabled:opacity-50 dark:border-white/20";
