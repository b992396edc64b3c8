"use client";

import { useRouter } from "next/navigation";
import Locale from "@/locales";
import { accountClient, type Account as AccountClient, type Credentials } from "@/stores/account";
import { Route } from "@/lib/navigation";
import { AuthForm, SECONDARY_BUTTON_CLASS } from "./auth-form";
import { useGoBack } from "./go-back";

/** Logs in and returns to the page the user came from; a refused login leaves the form as it is. */
export function LoginView({ client = accountClient }: { client?: AccountClient }) {
  const router = useRouter();
  const goBack = useGoBack();

  const login = async (credentials: Credentials) => {
    try {
      const answer = await client.login(credentials);
      if (answer.success === true) goBack();
    } catch (error) {
      console.error("[Account] login failed", error);
    }
  };

  return (
    <AuthForm
      title={Locale.Auth.Login}
      testId="login"
      primaryText={Locale.Auth.Login}
      onSubmit={login}
      secondary={
        <>
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => router.push(Route.Register)}>
            {Locale.Auth.Register}
          </button>
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={goBack}>
            {Locale.Auth.Later}
          </button>
        </>
      }
    />
  );
}
