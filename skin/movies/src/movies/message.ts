// The message movie: one message of the program with the buttons of its type.
import { connect } from "../protocol";
import { showMessageDialog } from "../messageDialog";

connect();
void showMessageDialog();
