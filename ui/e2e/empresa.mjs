// A mock backend for the management screens: one company with its people, teams, numbers,
// blacklist and 30 days of figures, kept in memory and changed by the screens' own requests.
// Dates are relative to today, and every "random" figure comes from one seeded generator.

const DIA_MS = 86_400_000;

function gerador(semente) {
  let s = semente >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const PERMISSOES = {
  leitura: ["me:ler", "optout:ler"],
  operador: ["me:ler", "optout:ler", "contas:conectar", "contatos:escrever", "conversas:enviar"],
  supervisor: [
    "me:ler",
    "optout:ler",
    "optout:escrever",
    "contas:conectar",
    "contatos:escrever",
    "conversas:enviar",
    "usuarios:ler",
    "usuarios:criar",
    "equipes:ler",
    "metricas:ler",
  ],
};
PERMISSOES.admin = [
  ...PERMISSOES.supervisor,
  "optout:remover",
  "usuarios:escrever",
  "equipes:escrever",
  "equipes:mover",
];
PERMISSOES.dev = PERMISSOES.admin;

const dia = (hoje, atras) => new Date(hoje - atras * DIA_MS).toISOString().slice(0, 10);
const instante = (agora, segundosAtras) => new Date(agora - segundosAtras * 1000).toISOString();

function pessoas(agora) {
  const p = (id, nome, papel, campos = {}) => ({
    id,
    nome,
    email: `${nome.split(" ")[0].toLowerCase().normalize("NFD").replace(/[^a-z]/g, "")}@lojaazul.com.br`,
    papel,
    status: "ativo",
    equipeId: null,
    totpAtivo: papel === "admin" || papel === "dev",
    ultimoLoginEm: instante(agora, 3600 * 5),
    podeAlterar: papel !== "dev",
    podeExcluir: papel !== "dev",
    podeVerComo: papel !== "admin" && papel !== "dev",
    ...campos,
  });
  return [
    p("u-ana", "Ana Souza", "admin", { podeExcluir: false, podeVerComo: false }),
    p("u-bruno", "Bruno Dias", "supervisor", { equipeId: "e-norte", totpAtivo: true }),
    p("u-carla", "Carla Nunes", "operador", { equipeId: "e-norte" }),
    p("u-davi", "Davi Rocha", "operador", { equipeId: "e-norte", status: "bloqueado", ultimoLoginEm: instante(agora, 40 * 86400) }),
    p("u-elis", "Elis Prado", "supervisor", { equipeId: "e-sul" }),
    p("u-fabio", "Fábio Lins", "operador", { equipeId: "e-sul" }),
    p("u-gabi", "Gabriela Mota", "operador", { equipeId: "e-sul", ultimoLoginEm: null, status: "convidado" }),
    p("u-heitor", "Heitor Campos", "leitura", { equipeId: "e-varejo" }),
    p("u-iris", "Íris Alves", "operador"),
    p("u-joao", "João Pedro Melo", "leitura", { ultimoLoginEm: instante(agora, 60 * 86400) }),
    p("u-dev", "Suporte Técnico", "dev"),
    p("u-kaue", "+55 11 90000-0012", "operador", { status: "convidado", ultimoLoginEm: null }),
  ];
}

const EQUIPES = [
  { id: "e-norte", nome: "Norte", numeros: 3, arquivadaEm: null },
  { id: "e-sul", nome: "Sul", numeros: 2, arquivadaEm: null },
  { id: "e-varejo", nome: "Varejo", numeros: 0, arquivadaEm: "2025-01-15T12:00:00Z" },
  { id: "e-centro", nome: "Centro", numeros: 0, arquivadaEm: null },
];

const CONTAS = [
  { id: "n-centro", rotulo: "Loja Centro", statusSessao: "ATIVA" },
  { id: "n-norte", rotulo: "Loja Norte", statusSessao: "ATIVA" },
  { id: "n-sul", rotulo: "Loja Sul", statusSessao: "DESCONECTADA" },
  { id: "n-shopping", rotulo: "Shopping", statusSessao: "ATIVA" },
  { id: "n-atacado", rotulo: "Atacado", statusSessao: "HIBERNADA" },
];

const NOMES = ["Bruna Lima", "Marcos Teixeira", null, "Patrícia Gomes", "Rafael Souza", "Luana Ribeiro", null, "Tiago Nogueira", "Vera Lúcia", "Otávio Reis", "Sônia Martins", "Caio Batista"];
const ESPERAS = [90, 6 * 60, 14 * 60, 27 * 60, 45 * 60, 58 * 60, 75 * 60, 95 * 60, 110 * 60, 2.2 * 3600, 3 * 3600, 26 * 3600];

function figuras(hoje, sorteio, numeros = CONTAS) {
  const serie = [];
  for (const conta of numeros) {
    const peso = 0.5 + sorteio();
    for (let atras = 30; atras >= 1; atras--) {
      const tendencia = 1 + (30 - atras) / 40;
      const enviadas = Math.round((60 + sorteio() * 80) * peso * tendencia);
      const respostas = Math.round(enviadas * (0.18 + sorteio() * 0.2));
      serie.push({
        contaId: conta.id,
        dia: dia(hoje, atras),
        enviadas,
        respostas,
        recebidas: respostas + Math.round(sorteio() * 20),
        contatosNovos: Math.round(enviadas * 0.3 * sorteio()),
        falhas: sorteio() < 0.3 ? Math.round(sorteio() * 4) : 0,
        optouts: sorteio() < 0.25 ? 1 : 0,
      });
    }
  }
  return serie;
}

function resumoDe(serie, numeros = CONTAS) {
  return numeros.map((conta) => {
    const dias = serie.filter((d) => d.contaId === conta.id);
    const soma = (campo) => dias.reduce((t, d) => t + d[campo], 0);
    const enviadas = soma("enviadas");
    return {
      contaId: conta.id,
      rotulo: conta.rotulo,
      enviadas,
      respostas: soma("respostas"),
      taxaResposta: enviadas ? soma("respostas") / enviadas : null,
      contatosNovos: soma("contatosNovos"),
      falhas: soma("falhas"),
      optouts: soma("optouts"),
    };
  });
}

function blacklist(agora, sorteio, quantos) {
  const motivos = ["palavra_chave", "manual", "importacao", "titular"];
  return Array.from({ length: quantos }, (_, i) => {
    const motivo = motivos[i % 4];
    const ddd = 11 + (i % 80);
    const numero = `+55${ddd}9${String(Math.floor(sorteio() * 1e8)).padStart(8, "0")}`;
    return {
      id: `o-${i + 1}`,
      numeroE164: i % 23 === 5 ? `+1415555${String(i).padStart(4, "0")}` : numero,
      motivo,
      detalhe: motivo === "palavra_chave" ? ["SAIR", "PARAR", "não quero"][i % 3] : motivo === "titular" ? "pedido por e-mail" : null,
      registradoEm: instante(agora, i * 5400 + 600),
    };
  });
}

function foto(nome) {
  const cores = ["#ff8a5b", "#5b9bff", "#52c48a", "#c77dff"];
  const cor = cores[nome.length % cores.length];
  return `<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96"><rect width="96" height="96" fill="${cor}"/><circle cx="48" cy="38" r="18" fill="#fff" opacity=".85"/><path d="M14 96c4-22 18-32 34-32s30 10 34 32z" fill="#fff" opacity=".85"/></svg>`;
}

/**
 * `papel` picks who is logged in; `vazia` gives a company with no numbers and nothing sent;
 * `maisPessoas` adds that many sellers to the list. Returns { api, estado } for iniciarServidor.
 */
export function criarEmpresa({ papel = "admin", vazia = false, maisPessoas = 0 } = {}) {
  const agora = Date.now();
  const hoje = Date.parse(new Date(agora).toISOString().slice(0, 10));
  const sorteio = gerador(20250301);
  const estado = {
    usuarios: vazia
      ? pessoas(agora).slice(0, 1)
      : [
          ...pessoas(agora),
          ...Array.from({ length: maisPessoas }, (_, i) => ({
            id: `u-extra-${i + 1}`,
            nome: `Vendedora ${String(i + 1).padStart(3, "0")}`,
            email: `vendedora${i + 1}@lojaazul.com.br`,
            papel: i % 10 === 0 ? "supervisor" : "operador",
            status: "ativo",
            equipeId: ["e-norte", "e-sul", null][i % 3],
            totpAtivo: false,
            ultimoLoginEm: instante(agora, 3600 * (i % 48)),
            podeAlterar: true,
            podeExcluir: true,
            podeVerComo: true,
          })),
        ],
    equipes: vazia ? [] : EQUIPES.map((e) => ({ ...e })),
    contas: vazia ? [] : CONTAS,
    serie: vazia ? [] : figuras(hoje, sorteio),
    optout: vazia ? [] : blacklist(agora, sorteio, 240),
    esperando: NOMES.map((nome, i) => ({
      contaId: i % 3 === 0 ? "n-norte" : "n-centro",
      conversaId: `c-${i + 1}@c.us`,
      desde: instante(agora, ESPERAS[i]),
      nome,
      numeroE164: `+55119${String(88880000 + i * 37)}`,
      rotulo: i % 3 === 0 ? "Loja Norte" : "Loja Centro",
    })),
    /** Whom the current view-as token shows, until it is left. */
    verComo: null,
    proximoId: 1,
  };
  // A view-as token names whom it shows; any other token is the logged-in user's own.
  const vistoComo = (pedido) => {
    const token = String(pedido.cabecalhos?.authorization ?? "").replace(/^Bearer /, "");
    return token.startsWith("tk-ver-") && estado.verComo ? estado.usuarios.find((u) => `tk-ver-${u.id}` === token) : undefined;
  };
  const eu = (pedido) => {
    const dono = vistoComo(pedido) ?? estado.usuarios.find((u) => u.papel === papel) ?? estado.usuarios[0];
    return {
      usuario: { id: dono.id, nome: dono.nome },
      cliente: { nome: vazia ? "Doces da Vila" : "Loja Azul" },
      permissoes: PERMISSOES[dono.papel] ?? PERMISSOES.leitura,
    };
  };
  const equipesComGente = () =>
    estado.equipes.map((e) => ({ ...e, pessoas: estado.usuarios.filter((u) => u.equipeId === e.id).length }));
  const corpo = (pedido) => (pedido.corpo ? JSON.parse(pedido.corpo) : {});
  const erro = (status, codigo) => ({ status, json: { codigo } });
  const somenteLeitura = (pedido) => (vistoComo(pedido) ? erro(403, "SOMENTE_LEITURA") : null);

  function api(pedido) {
    const { metodo, caminho } = pedido;
    const rota = `${metodo} ${caminho}`;
    let achado;

    if (rota === "POST /v1/auth/refresh") return { json: { accessToken: "tk-proprio" } };
    if (rota === "GET /v1/me") return { json: eu(pedido) };
    if (rota === "PUT /v1/me/tema") return { status: 204 };
    if (rota === "POST /v1/auth/logout") return { status: 204 };

    if (rota === "GET /v1/inicio") {
      const dono = eu(pedido);
      if (dono.permissoes.includes("usuarios:escrever")) return { json: { visao: "geral", numeros: [], esperando: [], semLeitura: [] } };
      return {
        json: {
          visao: "meu_dia",
          numeros: [
            { id: "n-centro", rotulo: "Loja Centro", numeroE164: "+5511988880001", estado: "conectado", precisaDeAlguem: false },
            { id: "n-norte", rotulo: "Loja Norte", numeroE164: "+5511988880002", estado: "conectado", precisaDeAlguem: false },
            { id: "n-reserva", rotulo: "Reserva", numeroE164: null, estado: "precisa_conectar", precisaDeAlguem: true },
          ],
          esperando: estado.esperando,
          semLeitura: ["n-norte"],
          minhaNota: {
            dia: dia(hoje, 1),
            media: 7.4,
            conversas: 9,
            variacao: 0.6,
            faltasConfirmadas: 0,
            bolinhas: [8.5, 9.1, 6.2, 7.8, 4.1, 8.8, 7.2, 6.9, 8.0],
            porCriterio: [
              { criterio: "abordagem", media: 8.2, variacao: 0.4 },
              { criterio: "escuta", media: 7.9, variacao: 0 },
              { criterio: "clareza", media: 7.5, variacao: 0.8 },
              { criterio: "objecoes", media: 5.6, variacao: -0.5 },
              { criterio: "conducao", media: 7.1, variacao: 0.2 },
              { criterio: "respeito", media: 9.3, variacao: 0.1 },
            ],
            melhorar: {
              criterio: "objecoes",
              media: 5.6,
              justificativa: "“Achei caro.” — “Entendo. Posso ver um parcelamento que caiba melhor para você?”",
            },
            ultimosDias: [2, 3, 4, 5, 6].map((atras, i) => ({ dia: dia(hoje, atras), media: [7.0, 6.4, 8.1, 7.7, 6.9][i] })),
          },
        },
      };
    }
    if (rota === "GET /v1/avisos-operacao") {
      return {
        json: {
          itens: vazia
            ? []
            : [
                {
                  chave: "lentidao",
                  titulo: "Envios mais lentos hoje.",
                  texto: "O WhatsApp está pedindo calma; as mensagens saem, só que com intervalo maior.",
                  acao: { para: "/contas", texto: "Ver números" },
                },
              ],
        },
      };
    }
    if ((achado = /^\/v1\/conversas\/canais\/[^/]+\/conversas\/([^/]+)\/foto$/.exec(caminho)) && metodo === "GET") {
      const conversa = decodeURIComponent(achado[1]);
      const pessoa = estado.esperando.find((e) => e.conversaId === conversa);
      // Every other contact has a photo; the rest show their initials.
      if (!pessoa?.nome || Number(conversa.slice(2, -5)) % 2 === 0) return erro(404, "NAO_ENCONTRADO");
      return { texto: foto(pessoa.nome), cabecalhos: { "content-type": "image/svg+xml" } };
    }

    if (rota === "GET /v1/contas-whatsapp") return { json: { itens: estado.contas } };
    if (rota === "GET /v1/metricas/resumo") return { json: { itens: resumoDe(estado.serie, estado.contas) } };
    if (rota === "GET /v1/metricas") {
      const conta = pedido.consulta?.get("contaId");
      return { json: { itens: conta ? estado.serie.filter((d) => d.contaId === conta) : estado.serie } };
    }

    if (rota === "GET /v1/optout") {
      const limite = Number(pedido.consulta?.get("limite") ?? 200);
      return { json: { itens: estado.optout.slice(0, limite) } };
    }
    if (rota === "POST /v1/optout/verificar") {
      const digitos = String(corpo(pedido).numero ?? "").replace(/\D/g, "");
      if (digitos.length < 10) return erro(400, "NUMERO_COMPRIMENTO_INVALIDO");
      return { json: { emOptout: estado.optout.some((o) => o.numeroE164.replace(/\D/g, "").endsWith(digitos)) } };
    }
    if (rota === "POST /v1/optout") {
      const proibido = somenteLeitura(pedido);
      if (proibido) return proibido;
      const { numeros = [] } = corpo(pedido);
      let registrados = 0;
      let jaExistiam = 0;
      const invalidos = [];
      for (const numero of numeros) {
        const digitos = String(numero).replace(/\D/g, "");
        if (digitos.length < 10 || digitos.length > 13) {
          invalidos.push(numero);
          continue;
        }
        const e164 = `+${digitos.length <= 11 ? `55${digitos}` : digitos}`;
        if (estado.optout.some((o) => o.numeroE164 === e164)) {
          jaExistiam++;
          continue;
        }
        estado.optout.unshift({ id: `o-novo-${estado.proximoId++}`, numeroE164: e164, motivo: "manual", detalhe: null, registradoEm: new Date().toISOString() });
        registrados++;
      }
      return { json: { registrados, jaExistiam, invalidos } };
    }
    if ((achado = /^\/v1\/optout\/([^/]+)$/.exec(caminho)) && metodo === "DELETE") {
      const id = decodeURIComponent(achado[1]);
      estado.optout = estado.optout.filter((o) => o.id !== id);
      return { status: 204 };
    }

    if (rota === "GET /v1/equipes") return { json: { itens: equipesComGente() } };
    if (rota === "POST /v1/equipes") {
      const nome = String(corpo(pedido).nome ?? "").trim();
      if (estado.equipes.some((e) => e.nome.toLowerCase() === nome.toLowerCase())) return erro(409, "EQUIPE_REPETIDA");
      const equipe = { id: `e-${estado.proximoId++}`, nome, numeros: 0, arquivadaEm: null };
      estado.equipes.push(equipe);
      return { status: 201, json: equipe };
    }
    if ((achado = /^\/v1\/equipes\/([^/]+)$/.exec(caminho))) {
      const equipe = estado.equipes.find((e) => e.id === decodeURIComponent(achado[1]));
      if (!equipe) return erro(404, "NAO_ENCONTRADO");
      if (metodo === "PATCH") {
        const nome = String(corpo(pedido).nome ?? "").trim();
        if (estado.equipes.some((e) => e !== equipe && e.nome.toLowerCase() === nome.toLowerCase())) return erro(409, "EQUIPE_REPETIDA");
        equipe.nome = nome;
        return { json: equipe };
      }
      if (metodo === "DELETE") {
        if (estado.usuarios.some((u) => u.equipeId === equipe.id)) return erro(409, "EQUIPE_COM_GENTE");
        equipe.arquivadaEm = new Date().toISOString();
        equipe.numeros = 0;
        return { status: 204 };
      }
    }
    if ((achado = /^\/v1\/equipes\/movimento\/([^/]+)$/.exec(caminho))) {
      const pessoa = estado.usuarios.find((u) => u.id === decodeURIComponent(achado[1]));
      if (!pessoa) return erro(404, "NAO_ENCONTRADO");
      if (metodo === "GET") {
        return { json: { numeros: pessoa.papel === "operador" && pessoa.equipeId ? [{ rotulo: `WhatsApp de ${pessoa.nome.split(" ")[0]}` }] : [] } };
      }
      if (metodo === "PUT") {
        pessoa.equipeId = corpo(pedido).equipeId ?? null;
        return { status: 204 };
      }
    }

    if (rota === "GET /v1/usuarios") return { json: { itens: estado.usuarios } };
    if (rota === "POST /v1/usuarios") {
      const novo = corpo(pedido);
      if (estado.usuarios.some((u) => u.email === novo.email)) return erro(409, "EMAIL_EM_USO");
      if (String(novo.senhaInicial ?? "").length < 12) return erro(400, "SENHA_CURTA");
      estado.usuarios.push({
        id: `u-${estado.proximoId++}`,
        nome: novo.nome,
        email: novo.email,
        papel: novo.papel,
        status: "convidado",
        equipeId: null,
        totpAtivo: false,
        ultimoLoginEm: null,
        podeAlterar: true,
        podeExcluir: true,
        podeVerComo: true,
      });
      return { status: 201, json: {} };
    }
    if (rota === "DELETE /v1/ver-como") {
      estado.verComo = null;
      return { status: 204 };
    }
    if ((achado = /^\/v1\/usuarios\/([^/]+)(\/[a-z-]+)?$/.exec(caminho))) {
      const pessoa = estado.usuarios.find((u) => u.id === decodeURIComponent(achado[1]));
      if (!pessoa) return erro(404, "NAO_ENCONTRADO");
      const resto = achado[2] ?? "";
      if (metodo === "PATCH" && !resto) {
        Object.assign(pessoa, corpo(pedido));
        return { json: pessoa };
      }
      if (metodo === "POST" && resto === "/senha") return { status: 204 };
      if (metodo === "POST" && resto === "/resetar-totp") {
        pessoa.totpAtivo = false;
        return { status: 204 };
      }
      if (metodo === "GET" && resto === "/exclusao") {
        const colegas = estado.usuarios.filter((u) => u !== pessoa && u.equipeId && u.equipeId === pessoa.equipeId && u.status === "ativo");
        return {
          json: {
            numeros: pessoa.papel === "operador" ? [{ id: `n-${pessoa.id}`, rotulo: `WhatsApp de ${pessoa.nome.split(" ")[0]}` }] : [],
            destinos: colegas.map((u) => ({ id: u.id, nome: u.nome })),
            contatosNaCarteira: pessoa.papel === "operador" ? 37 : 0,
          },
        };
      }
      if (metodo === "DELETE" && !resto) {
        estado.usuarios = estado.usuarios.filter((u) => u !== pessoa);
        return { status: 204 };
      }
      if (metodo === "POST" && resto === "/ver-como") {
        if (!pessoa.podeVerComo) return erro(403, "VER_COMO_SO_ABAIXO_DE_ADMIN");
        estado.verComo = pessoa;
        return { json: { token: `tk-ver-${pessoa.id}` } };
      }
    }
    return undefined;
  }

  return { api, estado };
}
