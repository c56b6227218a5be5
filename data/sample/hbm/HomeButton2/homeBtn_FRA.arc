home-button menu archive homeBtn_FRA.arc for the host's menu library, which reads none of it
