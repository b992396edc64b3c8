"use client";

import { useRouter } from "next/navigation";
import Locale from "@/locales";
import { accountClient, type Account as AccountClient, type Credentials } from "@/stores/account";
import { Route } from "@/lib/navigation";
import { AuthForm, SECONDARY_BUTTON_CLASS } from "./auth-form";
import { useGoBack } from "./go-back";

/** Registers, then logs in with the same name and password and returns to the previous page. */
export function RegisterView({ client = accountClient }: { client?: AccountClient }) {
  const router = useRouter();
  const goBack = useGoBack();

  const register = async (credentials: Credentials) => {
    try {
      const registered = await client.register(credentials);
      if (registered.success !== true) return;
      const loggedIn = await client.login(credentials);
      if (loggedIn.success === true) goBack();
    } catch (error) {
      console.error("[Account] registration failed", error);
    }
  };

  return (
    <AuthForm
      title={Locale.Auth.Register}
      testId="register"
      primaryText={Locale.Auth.Register}
      onSubmit={register}
      secondary={
        <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => router.push(Route.Home)}>
          {Locale.Auth.Later}
        </button>
      }
    />
  );
}
