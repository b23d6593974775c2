// Order matters: tokens first, then the shared base, then the widgets every screen uses.
import "./tema/fontes.css";
import "./tema/tokens.css";
import "./tema/base.css";
import "./marca/marca.css";
import "./erros/widgets.css";
