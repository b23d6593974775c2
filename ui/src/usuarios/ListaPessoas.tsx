import { useMemo, useRef, useState } from "react";
import type { Equipe } from "../equipes";
import { numero } from "../formato/formato";
import type { AcoesDaLinha } from "./acoes";
import { filtrarUsuarios, SEM_EQUIPE, SEM_FILTROS, type Filtros } from "./filtros";
import { LinhaPessoa } from "./LinhaPessoa";
import type { RespostaUsuarios } from "./tipos";
import { useJanelaDeLinhas } from "./useJanelaDeLinhas";

const FILTRO_DE_CARGO = [
  { valor: "", texto: "Cargo: todos" },
  { valor: "supervisor", texto: "Cargo: supervisor" },
  { valor: "operador", texto: "Cargo: operador" },
  { valor: "admin", texto: "Cargo: administrador" },
  { valor: "leitura", texto: "Cargo: leitura" },
];

interface Props {
  resposta: RespostaUsuarios;
  euId: string | undefined;
  escrever: boolean;
  mover: boolean;
  equipes: Equipe[];
  trocandoVisao: boolean;
  acoes: AcoesDaLinha;
}

export function ListaPessoas({ resposta, euId, escrever, mover, equipes, trocandoVisao, acoes }: Props) {
  const [filtros, setFiltros] = useState<Filtros>(SEM_FILTROS);
  const itens = resposta.itens;
  const visiveis = useMemo(() => filtrarUsuarios(itens, filtros), [itens, filtros]);
  const mudar = (campo: Partial<Filtros>) => setFiltros((atual) => ({ ...atual, ...campo }));
  const corpo = useRef<HTMLTableSectionElement>(null);
  const { faixa, alturaLinha } = useJanelaDeLinhas(visiveis.length, corpo);
  const colunas = escrever ? 7 : 6;
  const espaco = (linhas: number) =>
    linhas > 0 && (
      <tr className="linha-espaco" aria-hidden="true" style={{ height: linhas * alturaLinha }}>
        <td colSpan={colunas} />
      </tr>
    );
  return (
    <>
      <div className="filtros-pessoas">
        <input
          type="search"
          className="busca-pessoas"
          aria-label="Buscar por nome ou e-mail"
          placeholder="Buscar por nome ou e-mail"
          value={filtros.busca}
          maxLength={254}
          spellCheck={false}
          onChange={(e) => mudar({ busca: e.target.value })}
        />
        <select aria-label="Cargo" value={filtros.papel} onChange={(e) => mudar({ papel: e.target.value })}>
          {FILTRO_DE_CARGO.map((opcao) => (
            <option key={opcao.valor} value={opcao.valor}>
              {opcao.texto}
            </option>
          ))}
        </select>
        {escrever && (
          <select aria-label="Equipe" value={filtros.equipe} onChange={(e) => mudar({ equipe: e.target.value })}>
            <option value="">Equipe: todas</option>
            {equipes.map((equipe) => (
              <option key={equipe.id} value={equipe.id}>
                Equipe: {equipe.nome}
              </option>
            ))}
            <option value={SEM_EQUIPE}>Sem equipe</option>
          </select>
        )}
        <label className="marcar-recentes">
          <input type="checkbox" checked={filtros.recentes} onChange={(e) => mudar({ recentes: e.target.checked })} />
          Acessaram nos últimos 30 dias
        </label>
        {visiveis.length < itens.length && (
          <span className="fraco" role="status">
            {numero(visiveis.length)} de {numero(itens.length)}
          </span>
        )}
      </div>
      <div className="rolagem-tabela">
        <table className="tabela-pessoas" aria-rowcount={visiveis.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>Pessoa</th>
              <th>Cargo</th>
              {escrever && <th>Equipe</th>}
              <th>Situação</th>
              <th>2 etapas</th>
              <th>Último acesso</th>
              <th>
                <span className="so-leitor">Ações</span>
              </th>
            </tr>
          </thead>
          <tbody ref={corpo}>
            {espaco(faixa.inicio)}
            {visiveis.slice(faixa.inicio, faixa.fim).map((usuario, i) => (
              <LinhaPessoa
                key={usuario.id}
                indice={faixa.inicio + i + 2}
                usuario={usuario}
                proprio={usuario.id === euId}
                escrever={escrever}
                mover={mover}
                equipes={equipes}
                atribuiveis={resposta.papeisAtribuiveis}
                trocandoVisao={trocandoVisao}
                acoes={acoes}
              />
            ))}
            {espaco(visiveis.length - faixa.fim)}
          </tbody>
        </table>
      </div>
    </>
  );
}
