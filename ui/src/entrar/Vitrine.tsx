import { BalaoMarca } from "../marca/BalaoMarca";
import { NomeMarca } from "../marca/NomeMarca";

/** The showcase column beside the form. */
export function Vitrine() {
  return (
    <aside className="vitrine">
      <div className="vitrine-conteudo">
        <BalaoMarca largura={168} className="invertido" />
        <h2 className="vitrine-titulo">
          <NomeMarca className="vitrine-marca" /> está chamando?
        </h2>
        <p>Os números ficam no servidor. Você entra e já começa a responder.</p>
        <div className="vitrine-passos" aria-hidden="true">
          <span className="ativo" />
          <span />
          <span />
        </div>
      </div>
    </aside>
  );
}
