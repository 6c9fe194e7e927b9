// The main movie's account corner: who is logged in, log in or out, and the
// song's open and save popups (they need a login; the program asks for one).
import { accountTexts as t } from "../i18n/accountTexts";
import { account } from "../protocol/account";
import { loginInfo } from "../store/account";

export function AccountBar() {
  const { userId, userName } = loginInfo.value;
  const loggedIn = userId !== "";
  return (
    <div class="account-bar" role="group" aria-label={t.account}>
      <span class="account-name" data-logged-in={loggedIn ? "1" : "0"}>
        {loggedIn ? t.loggedInAs(userName || userId) : t.notLoggedIn}
      </span>
      {loggedIn ? (
        <button type="button" onClick={() => void account.logout()}>
          {t.logOut}
        </button>
      ) : (
        <button type="button" class="primary" onClick={() => void account.showLogin()}>
          {t.logIn}
        </button>
      )}
      <button type="button" onClick={() => void account.openLoad()}>
        {t.openSong}
      </button>
      <button type="button" onClick={() => void account.openSave()}>
        {t.saveSong}
      </button>
    </div>
  );
}
