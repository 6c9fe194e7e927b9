// The login dialog (skin movie 2): user id and password, the two remember
// choices, sign-up and account help on the service's site. A successful
// login closes the dialog (the program does); a refusal says why and keeps
// what was typed.
import { useEffect, useRef, useState } from "preact/hooks";

import { accountTexts as t } from "../i18n/accountTexts";
import { account } from "../protocol/account";

export function Login() {
  const [userId, setUserId] = useState("");
  const [password, setPassword] = useState("");
  const [rememberId, setRememberId] = useState(false);
  const [rememberPassword, setRememberPassword] = useState(false);
  // Kept as the text's name, so the text follows the program's language.
  const [error, setError] = useState<"" | "needBoth" | "refused" | "unreachable">("");
  const [busy, setBusy] = useState(false);
  const idField = useRef<HTMLInputElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    void account.savedAccount().then((saved) => {
      if (saved.userId) {
        setUserId(saved.userId);
        setRememberId(true);
      }
      if (saved.password) {
        setPassword(saved.password);
        setRememberPassword(true);
      }
      document.body.dataset.state = "ready";
      (saved.userId ? passwordField : idField).current?.focus();
    });
  }, []);

  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy) return;
    if (!userId.trim() || !password) {
      setError("needBoth");
      return;
    }
    setBusy(true);
    setError("");
    try {
      const outcome = await account.login(userId.trim(), password, rememberId || rememberPassword, rememberPassword);
      if (outcome === "refused") setError("refused");
      if (outcome === "unreachable") setError("unreachable");
      if (outcome !== "ok") passwordField.current?.select();
    } catch {
      setError("unreachable");
    } finally {
      setBusy(false);
    }
  };

  return (
    <form class="dialog-face login" onSubmit={submit} aria-labelledby="login-title" noValidate>
      <h1 class="dialog-title" id="login-title">
        {t.loginTitle}
      </h1>
      <label class="field">
        <span>{t.userId}</span>
        <input ref={idField} name="userId" autoComplete="username" value={userId} onInput={(e) => setUserId(e.currentTarget.value)} />
      </label>
      <label class="field">
        <span>{t.password}</span>
        <input
          ref={passwordField}
          name="password"
          type="password"
          autoComplete="current-password"
          value={password}
          onInput={(e) => setPassword(e.currentTarget.value)}
        />
      </label>
      <div class="checks">
        <label class="check">
          <input type="checkbox" checked={rememberId || rememberPassword} disabled={rememberPassword} onChange={(e) => setRememberId(e.currentTarget.checked)} />
          {t.rememberId}
        </label>
        <label class="check">
          <input type="checkbox" checked={rememberPassword} onChange={(e) => setRememberPassword(e.currentTarget.checked)} />
          {t.rememberPassword}
        </label>
      </div>
      <p class="form-error" role="alert">
        {error && t[error]}
      </p>
      <div class="dialog-buttons spread">
        <div class="links">
          <button type="button" class="link" onClick={() => void account.signUp()}>
            {t.signUp}
          </button>
          <button type="button" class="link" onClick={() => void account.findAccount()}>
            {t.findAccount}
          </button>
        </div>
        <div class="popup-actions">
          <button type="button" onClick={() => void account.cancelLogin()}>
            {t.cancel}
          </button>
          <button type="submit" class="primary" disabled={busy}>
            {busy ? t.loggingIn : t.logIn}
          </button>
        </div>
      </div>
    </form>
  );
}
