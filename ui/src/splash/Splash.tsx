import { BalaoMarca } from "../marca/BalaoMarca";
import { NomeMarca } from "../marca/NomeMarca";
import "./splash.css";

export function Splash() {
  return (
    <div className="splash" role="status" aria-live="polite">
      <BalaoMarca largura={104} animado />
      <p className="splash-texto">
        Abrindo o <NomeMarca />…
      </p>
      <div className="splash-trilho" aria-hidden="true">
        <span />
      </div>
    </div>
  );
}
