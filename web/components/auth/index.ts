export { LoginView } from "./login-view";
export { RegisterView } from "./register-view";
